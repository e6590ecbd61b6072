/*
 * Tests the Documentum backup and restore context against the simulated server records. The
 * fixture loads DctmScenario, then each test seeds subclient, instance and registry values and
 * builds a context over repository 40 and subclient 41. It does so through Initialized (the Backup
 * helper) or, for restore lookups that need no initialisation, through Make. It then drives one
 * method of the context and checks job-mode bits, stream counts, flags, destination instance ids
 * and the failures reported. The seeding must come before the context is built, since construction
 * and initialisation already read the records. Most suites are parameterised tables named through
 * PrintTo and CaseName.
 */
#include <ostream>
#include <string>

#include <gtest/gtest.h>

#include "appmgr/KYAppType.h"
#include "common/OracleProp_t.h"
#include "contexts/DctmContext.h"
#include "jobmgr/EvRstTask.h"
#include "registry/Registry.h"
#include "sim/SimAppManager.h"
#include "sim/SimJobManager.h"
#include "tests/contexts/InstanceContextTestSupport.h"
#include "tests/support/ReadAnswers.h"

namespace {

class DctmContextTest : public InstanceContextFixture {
protected:
    // Ids that DctmScenario seeds: the repository instance and its subclient. DctmSubclient
    // dereferences the lookup unchecked, so the scenario must hold subclient 41.
    static constexpr long c_repository = 40;
    static constexpr long c_dctmSubclient = 41;

    void SetUp() override
    {
        InstanceContextFixture::SetUp();
        Load(DctmScenario());
    }

    sim::SimSubclient& DctmSubclient() { return *sim::AppMgr().FindSubclient(c_dctmSubclient); }
    // Builds and fully initialises a Documentum context over subclient 41 in data-backup mode
    // unless another mode is given; the returned pointer owns the context.
    std::unique_ptr<DctmContext> Backup(unsigned long long mode = c_dataBackup)
    {
        return Initialized<DctmContext>(mode, KY_APPTYPE_DOCUMENTUM, c_dctmSubclient);
    }
};

TEST_F(DctmContextTest, BackupPreparesWithTheRepositoryDatabase)
{
    auto ctx = Backup();
    // Preparation fills the Oracle properties from the repository's database, so the SID, connect
    // user, password and stream count below are the scenario's seeds as read through the
    // repository.
    ASSERT_FALSE(ctx->PrepareContext().IsError());
    const OracleProp_t& prop = *ctx->GetOracleProp();
    EXPECT_EQ(prop.m_sid, "DCTMDB");
    EXPECT_EQ(prop.m_connectUser, "dmadmin");
    EXPECT_EQ(prop.m_connectPassword, c_password);
    EXPECT_EQ(ctx->GetStreams(), 2);
    // Every Documentum backup not in mode 1 with the message switched off takes the light-out lock.
    EXPECT_TRUE(ctx->IsLightOutMutexHeld());
}

TEST_F(DctmContextTest, SidFallsBackToTheInstanceName)
{
    // With the repository's oracleSid removed, loading the instance alone takes its instance name,
    // REPO1, as SID; no preparation is needed to see it.
    sim::AppMgr().FindInstance(c_repository)->props.erase("oracleSid");
    auto ctx = Backup();
    ASSERT_FALSE(ctx->LoadInstance().IsError());
    EXPECT_EQ(ctx->GetOracleProp()->m_sid, "REPO1");
}

// One stream-count row: the subclient property to seed, the text written there, the count the
// getter must give back and the warning expected.
struct StreamCase {
    const char* name;
    const char* property;
    const char* value;
    int streams;
    const char* warning;  // raised once, or null
};
inline void PrintTo(const StreamCase& c, std::ostream* os) { *os << c.name; }

class DctmStreamsTest : public DctmContextTest, public ::testing::WithParamInterface<StreamCase> {};

TEST_P(DctmStreamsTest, InvalidCountWarnsAndRunsOneStream)
{
    const StreamCase& c = GetParam();
    DctmSubclient().Set(c.property, c.value);
    auto ctx = Backup();
    // A preset no valid answer produces, so a getter that left the count untouched would fail the
    // check below.
    int streams = -5;
    // The property name picks the getter, so data and log rows share one body.
    const bool data = std::string(c.property) == "dataBkpStream";
    TAVError err = data ? ctx->GetTotalDataStreams(streams) : ctx->GetTotalLogStreams(streams);
    EXPECT_FALSE(err.IsError());
    EXPECT_EQ(streams, c.streams);
    // A warning row expects exactly one report with that text; a valid count must report nothing
    // at all.
    if (c.warning)
        EXPECT_EQ(Reported(), std::vector<std::string>{c.warning});
    else
        EXPECT_TRUE(Reported().empty());
}

// Counts of 0 and text that is no number fall back to one stream with a warning; the warning texts
// end in two dots exactly as the context raises them.
INSTANTIATE_TEST_SUITE_P(
    Cases, DctmStreamsTest,
    ::testing::Values(StreamCase{"data streams", "dataBkpStream", "4", 4, nullptr},
                      StreamCase{"no data streams", "dataBkpStream", "0", 1,
                                 "Number of DATA streams set at sub-client level are invalid or retrieval failed.."},
                      StreamCase{"log streams", "logBkpStream", "3", 3, nullptr},
                      StreamCase{"no log streams", "logBkpStream", "0", 1,
                                 "Number of LOG streams set at sub-client level are invalid or retrieval failed.."},
                      StreamCase{"unreadable log streams", "logBkpStream", "none", 1,
                                 "Number of LOG streams set at sub-client level are invalid or retrieval failed.."}),
    CaseName());

// One backup-mode row: the mode written to the subclient, the registry switch for the light-out
// message, the offline, light-out and mode-3 bits expected in the job mode, the light-out flag and
// the light-out parameter text.
struct ModeCase {
    const char* name;
    int backupMode;
    const char* noLightOutMsg;  // configuration value, or null
    unsigned long long bitsAdded;
    bool lightOut;
    const char* lightOutParams;
};
inline void PrintTo(const ModeCase& c, std::ostream* os) { *os << c.name; }

class DctmBackupModeTest : public DctmContextTest, public ::testing::WithParamInterface<ModeCase> {};

TEST_P(DctmBackupModeTest, BackupModeSetsOfflineAndLightOut)
{
    const ModeCase& c = GetParam();
    DctmSubclient()
        .Set("backupMode", std::to_string(c.backupMode))
        .Set("controlFileBackup", "1")
        .Set("spFileBackup", "0");
    // The switch is written under the Documentum registry section only when the row gives one;
    // otherwise the context finds it unset.
    if (c.noLightOutMsg)
        RegistryStore::Write(GetSectionName(KY_APPTYPE_DOCUMENTUM), "sDCTMBACKUPNOLIGHTOUTMSG", c.noLightOutMsg);
    // The instance setting carries a bit above the low 32, yet the context's backup value is
    // expected to be 7, so only the low part reaches it.
    sim::AppMgr().FindInstance(c_repository)->Set("backupSetting", "0x100000007");
    auto ctx = Backup();
    // Only the three bits a backup mode may add are compared, so the data-backup bits the context
    // already holds stay out of the check.
    const unsigned long long examined = c_offline | c_lightOut | c_backupMode3;
    EXPECT_EQ(ctx->GetJobMode() & examined, c.bitsAdded);
    EXPECT_EQ(ctx->IsLightOutBackup(), c.lightOut);
    EXPECT_EQ(ctx->GetOracleProp()->m_lightOutParams, c.lightOutParams);
    EXPECT_TRUE(ctx->IsBackupCtrlFiles());
    EXPECT_FALSE(ctx->IsBackupSPFile());
    EXPECT_EQ(ctx->GetInstanceBackupValue(), 7);
}

// The default mode adds no bit; the offline light-out mode adds both offline and light-out and
// sets the parameter text. A switch value of "Yes" keeps the offline bit but turns light-out off
// and leaves the parameters empty, while "no" changes nothing; mode 3 adds only its own bit.
INSTANTIATE_TEST_SUITE_P(
    Cases, DctmBackupModeTest,
    ::testing::Values(ModeCase{"online", C::c_bkpModeDefault, nullptr, 0, true, ""},
                      ModeCase{"offline with light out", C::c_bkpModeOfflineLightOut, nullptr,
                               C::eJmOffline | C::eJmLightOut, true, "2;1;10;3;10;1"},
                      ModeCase{"offline, light-out message off", C::c_bkpModeOfflineLightOut, "Yes", C::eJmOffline,
                               false, ""},
                      ModeCase{"offline, light-out message switch not Y", C::c_bkpModeOfflineLightOut, "no",
                               C::eJmOffline | C::eJmLightOut, true, "2;1;10;3;10;1"},
                      ModeCase{"offline", C::c_bkpModeOffline, nullptr, C::eJmOffline, true, ""},
                      ModeCase{"backup mode 3", C::c_bkpMode3, nullptr, C::eJmBackupMode3, true, ""}),
    CaseName());

// One nothing-to-do row: the backup phase and level (1 full, 2 incremental), the subclient's
// archive-log, control-file and database flags, the mode, the registry switch for incremental
// backups, the flag handed in and the flag expected back.
struct NothingCase {
    const char* name;
    unsigned long long phase;
    int level;
    const char* archiveLog;
    const char* controlFile;
    const char* database;
    int backupMode;
    const char* incrementalSwitch;  // null: not set
    bool given;                     // what the caller's flag holds on entry
    bool goAhead;
};
inline void PrintTo(const NothingCase& c, std::ostream* os) { *os << c.name; }

class DctmNothingToBackupTest : public DctmContextTest, public ::testing::WithParamInterface<NothingCase> {};

TEST_P(DctmNothingToBackupTest, GoAheadRules)
{
    const NothingCase& c = GetParam();
    DctmSubclient()
        .Set("backupArchiveLog", c.archiveLog)
        .Set("controlFileBackup", c.controlFile)
        .Set("spFileBackup", "0")
        .Set("backupDB", c.database)
        .Set("backupMode", std::to_string(c.backupMode));
    if (c.incrementalSwitch)
        RegistryStore::Write(GetSectionName(KY_APPTYPE_DOCUMENTUM), "sINCREMENTALDCTMDBBACKUP", c.incrementalSwitch);
    // The phase is added to the backup mode before initialisation, and the level is set
    // afterwards, directly on the context.
    auto ctx = Backup(C::eJmBackup | c.phase);
    ctx->SetBkpLevel(c.level);
    // The flag is passed in and out by reference; some rows expect it back exactly as given, so
    // its starting value matters.
    bool goAhead = c.given;
    EXPECT_FALSE(ctx->CheckIfNothingToDo(goAhead).IsError());
    EXPECT_EQ(goAhead, c.goAhead);
}

const unsigned long long c_data = C::eJmDataPhase;
const unsigned long long c_logs = C::eJmLogsPhase;

// In the logs phase, archive logs, an incremental level, or a control file without the database
// all go ahead, while a full level with control file and database returns the flag as handed in.
// In the data phase, full goes ahead; incremental goes ahead only in the offline light-out mode or
// with the switch "y", and stays false with "n" or no switch.
INSTANTIATE_TEST_SUITE_P(
    Cases, DctmNothingToBackupTest,
    ::testing::Values(
        NothingCase{"logs with archive logs", c_logs, 1, "1", "0", "1", C::c_bkpModeDefault, nullptr, false, true},
        NothingCase{"logs, control file, database on, incremental", c_logs, 2, "0", "1", "1", C::c_bkpModeDefault,
                    nullptr, false, true},
        NothingCase{"logs, control file, database on, full keeps the flag", c_logs, 1, "0", "1", "1",
                    C::c_bkpModeDefault, nullptr, false, false},
        NothingCase{"logs, control file, database on, full keeps a true flag", c_logs, 1, "0", "1", "1",
                    C::c_bkpModeDefault, nullptr, true, true},
        NothingCase{"logs, control file without database", c_logs, 1, "0", "1", "0", C::c_bkpModeOffline, nullptr,
                    false, true},
        NothingCase{"data, full", c_data, 1, "0", "0", "1", C::c_bkpModeDefault, nullptr, false, true},
        NothingCase{"data, incremental, mode 0", c_data, 2, "0", "0", "1", C::c_bkpModeDefault, nullptr, false, false},
        NothingCase{"data, incremental, mode 1", c_data, 2, "0", "0", "1", C::c_bkpModeOfflineLightOut, nullptr, false,
                    true},
        NothingCase{"data, incremental, switch y", c_data, 2, "0", "0", "1", C::c_bkpModeDefault, "y", false, true},
        NothingCase{"data, incremental, switch n", c_data, 2, "0", "0", "1", C::c_bkpModeDefault, "n", false, false}),
    CaseName());

// Each read of the Documentum records that a failed query stops (the fault
// sweep's rows), answered as not set instead: the preset stands and the
// backup goes on. The subclient asks for an offline light-out backup with
// archive logs, the control file and the database.
struct BackupNotSetCase {
    const char* name;
    // The simulated call whose nth occurrence answers not set instead of a value.
    const sim::CallName* read;
    int nth;                       // the occurrence of the read answered not set
    unsigned long long bitsAdded;  // offline, light-out and mode-3 bits after preparation
    bool controlFiles;             // the context's control-file flag
    int instanceValue;             // the instance's backup value
};
inline void PrintTo(const BackupNotSetCase& c, std::ostream* os) { *os << c.name; }

class DctmBackupNotSetTest : public DctmContextTest, public ::testing::WithParamInterface<BackupNotSetCase> {};

TEST_P(DctmBackupNotSetTest, PresetStandsAndTheBackupGoesOn)
{
    const BackupNotSetCase& c = GetParam();
    DctmSubclient()
        .Set("backupMode", std::to_string(C::c_bkpModeOfflineLightOut))
        .Set("backupArchiveLog", "1")
        .Set("controlFileBackup", "1")
        .Set("backupDB", "1");
    // A plain backup setting of 7; it survives unless its own read is answered not set, which
    // leaves the preset 0.
    sim::AppMgr().FindInstance(c_repository)->Set("backupSetting", "7");
    // The nth call of the read answers not set rather than failing, so the context must treat it
    // as absent and keep its preset.
    Sim().Fail(*c.read, c.nth, readanswer::c_notSet);
    auto ctx = Backup();
    ASSERT_TRUE(ctx->IsInitialized());
    TAVError err = ctx->PrepareContext();
    EXPECT_FALSE(err.IsError()) << err.GetErrorStr();
    bool goAhead = false;
    err = ctx->CheckIfNothingToDo(goAhead);
    EXPECT_FALSE(err.IsError()) << err.GetErrorStr();
    // The read must have happened at least nth times, otherwise the injected answer never landed
    // and the row would prove nothing.
    EXPECT_GE(Sim().Count(*c.read), static_cast<size_t>(c.nth));
    EXPECT_TRUE(Reported().empty());
    // A full data phase goes ahead whatever the flags say.
    EXPECT_TRUE(goAhead);
    EXPECT_EQ(ctx->GetJobMode() & (c_offline | c_lightOut | c_backupMode3), c.bitsAdded);
    EXPECT_EQ(ctx->IsBackupCtrlFiles(), c.controlFiles);
    EXPECT_EQ(ctx->GetInstanceBackupValue(), c.instanceValue);
}

const unsigned long long c_offlineLightOut = C::eJmOffline | C::eJmLightOut;

// getBackupMode is read three times (options, offline default, nothing-to-do check) and the
// control-file and SP-file flags twice, so nth picks which reading is not set. Only the first
// control-file reading clears the context's flag, and only the backup-setting read drops the
// instance value to 0.
INSTANTIATE_TEST_SUITE_P(
    Cases, DctmBackupNotSetTest,
    ::testing::Values(BackupNotSetCase{"instance backup setting", &call::OracleInstance::getBackupSetting, 1,
                                       c_offlineLightOut, true, 0},
                      BackupNotSetCase{"control-file flag of the options",
                                       &call::DocumentumSubclient::getControlFileBackup, 1, c_offlineLightOut, false,
                                       7},
                      BackupNotSetCase{"SP-file flag of the options", &call::DocumentumSubclient::getSpFileBackup, 1,
                                       c_offlineLightOut, true, 7},
                      BackupNotSetCase{"backup mode of the options", &call::DocumentumSubclient::getBackupMode, 1,
                                       c_offlineLightOut, true, 7},
                      // The mode the options read stands: still offline with light out.
                      BackupNotSetCase{"backup mode of the offline default", &call::DocumentumSubclient::getBackupMode,
                                       2, c_offlineLightOut, true, 7},
                      BackupNotSetCase{"archive-log flag of the nothing-to-do check",
                                       &call::DocumentumSubclient::getBackupArchiveLog, 1, c_offlineLightOut, true, 7},
                      BackupNotSetCase{"control-file flag of the nothing-to-do check",
                                       &call::DocumentumSubclient::getControlFileBackup, 2, c_offlineLightOut, true, 7},
                      BackupNotSetCase{"SP-file flag of the nothing-to-do check",
                                       &call::DocumentumSubclient::getSpFileBackup, 2, c_offlineLightOut, true, 7},
                      BackupNotSetCase{"database flag of the nothing-to-do check",
                                       &call::DocumentumSubclient::getBackupDB, 1, c_offlineLightOut, true, 7},
                      BackupNotSetCase{"backup mode of the nothing-to-do check",
                                       &call::DocumentumSubclient::getBackupMode, 3, c_offlineLightOut, true, 7}),
    CaseName());

// One destination row: the id handed in, the client id recorded as the repository's database
// client, which instances exist on client 3, and the id expected back.
struct DestinationCase {
    const char* name;
    unsigned long given;
    const char* dbClientId;    // of the source repository
    bool dctmOnDestination;    // a repository of the same database on the destination client
    bool oracleOnDestination;  // an Oracle instance of that name there
    unsigned long expected;
};
inline void PrintTo(const DestinationCase& c, std::ostream* os) { *os << c.name; }

class DctmRestoreDestinationTest : public DctmContextTest, public ::testing::WithParamInterface<DestinationCase> {};

TEST_P(DctmRestoreDestinationTest, DestinationInstance)
{
    const DestinationCase& c = GetParam();
    // Restored onto this host, client 3 "cl2".
    RegistryStore::Write("Base", "sClientName", "cl2");
    sim::AppMgr().AddClient(3, "cl2", "cl2.example.com");
    // The source repository's database client decides whether the database already lives on the
    // destination client.
    sim::AppMgr().FindInstance(c_repository)->Set("dbClientId", c.dbClientId);
    if (c.dctmOnDestination)
        sim::AppMgr().AddInstance(50, 3, KY_APPTYPE_DOCUMENTUM, "REPO2").Set("oracleSid", "DCTMDB");
    if (c.oracleOnDestination)
        sim::AppMgr().AddInstance(60, 3, KY_APPTYPE_ORACLE, "DCTMDB");
    auto ctx = Make<DctmContext>(C::eJmRestore | C::eJmDataRestorePhase, KY_APPTYPE_DOCUMENTUM, c_dctmSubclient);
    ctx->SetInstanceId(c_repository);
    // In and out parameter: a nonzero id handed in is left as it is.
    unsigned long id = c.given;
    ctx->CheckDctmRestoreInstances(id);
    EXPECT_EQ(id, c.expected);
    EXPECT_EQ(ctx->GetClientName(), "cl2");
    EXPECT_FALSE(ctx->GetClientHostNameMangled().empty());
}

// With the database on client 3 the source repository 40 itself is taken. Otherwise a client-3
// repository whose oracleSid matches (50) is preferred to an Oracle instance of that name (60),
// and 0 means nothing was found.
INSTANTIATE_TEST_SUITE_P(
    Cases, DctmRestoreDestinationTest,
    ::testing::Values(DestinationCase{"given id stays", 77, "3", true, true, 77},
                      DestinationCase{"database on the destination client", 0, "3", true, true, 40},
                      DestinationCase{"repository of the database elsewhere", 0, "2", true, true, 50},
                      DestinationCase{"Oracle instance of the database elsewhere", 0, "2", false, true, 60},
                      DestinationCase{"nothing found", 0, "2", false, false, 0}),
    CaseName());

// Every read that decides the destination, failed in turn on the way from the
// restore-instance lookup: the restore fails there, naming the read, and
// takes no destination; the restore task's own (another host's) never stands.
// A local client that answers id 0 is no client either. Reads not set go on
// with their presets.
struct DestinationReadCase {
    const char* name;
    const sim::CallName* failing;             // null for the rows without a fault
    bool dctmOnDestination;                   // a repository of the database on the destination client
    const char* failure;                      // the restore's failure text, or null
    long destination;                         // the destination instance id after the lookup
    // Defaults to a failed query; rows that test a value which is not set override it, and one row
    // overrides the local client id to 0.
    long long answer = readanswer::c_failed;  // what the read answers
    uint64_t localClientId = 3;               // the id this host's client "cl2" answers
};
inline void PrintTo(const DestinationReadCase& c, std::ostream* os) { *os << c.name; }

class DctmDestinationReadTest : public DctmContextTest, public ::testing::WithParamInterface<DestinationReadCase> {};

TEST_P(DctmDestinationReadTest, ReadsFailedOrNotSet)
{
    const DestinationReadCase& c = GetParam();
    // Restored onto this host, client 3 "cl2"; the database lives on client 2 and
    // the task names instance 7 of client 2 as destination.
    RegistryStore::Write("Base", "sClientName", "cl2");
    // The id this host's client answers is taken from the row, so one row can make the client
    // answer id 0.
    sim::AppMgr().AddClient(c.localClientId, "cl2", "cl2.example.com");
    if (c.dctmOnDestination)
        sim::AppMgr().AddInstance(50, 3, KY_APPTYPE_DOCUMENTUM, "REPO2").Set("oracleSid", "DCTMDB");
    // Oracle instance 60 on client 3 is always present, so rows without repository 50 fall back to
    // it.
    sim::AppMgr().AddInstance(60, 3, KY_APPTYPE_ORACLE, "DCTMDB");
    // The task's own destination is client 2 with instance 0, which the lookup must never take in
    // place of a failed read.
    sim::JobManager().SetId(c_jobId, "destClientId", 2).SetId(c_jobId, "destInstanceId", 0);
    auto ctx = Make<DctmContext>(C::eJmRestore | C::eJmDataRestorePhase, KY_APPTYPE_DOCUMENTUM, c_dctmSubclient);
    ctx->SetRstTask(new EvRstTask(c_jobId, 0, nullptr, false));
    ctx->SetInstanceId(c_repository);
    ctx->SetDstClientId(2);
    // Only rows naming a read inject an answer; the rows without a fault run the lookup untouched.
    if (c.failing)
        Sim().Fail(*c.failing, 1, c.answer);

    TAVError err = ctx->FindRestoreInstances();
    if (c.failing) {
        // The failing read must have been reached, or the row would pass without testing it.
        EXPECT_GE(Sim().Count(*c.failing), 1u);
    }
    EXPECT_EQ(err.IsError(), c.failure != nullptr) << err.GetErrorStr();
    if (c.failure) {
        EXPECT_EQ(err.GetErrorStr(), c.failure);
        // Raised once where the read failed; the caller passes a copy on.
        EXPECT_EQ(Reported(), std::vector<std::string>{c.failure});
    } else {
        EXPECT_TRUE(Reported().empty());
    }
    // Every failing row expects destination 0: no partial answer is kept when a read fails.
    EXPECT_EQ(ctx->GetDstInstanceId(), c.destination);
}

// A failed local-client lookup, a failed id, or an id of 0 all fail as a query of client cl2. A
// failed database-client, SID, repository or Oracle-instance read names that read. A database
// client that is not set still finds 50, while a SID that is not set ends in the Varnhub
// instance-name failure.
INSTANTIATE_TEST_SUITE_P(
    Cases, DctmDestinationReadTest,
    ::testing::Values(
        DestinationReadCase{"no fault", nullptr, true, nullptr, 50},
        DestinationReadCase{"no fault, Oracle instance", nullptr, false, nullptr, 60},
        DestinationReadCase{"local client lookup", &call::KYClient::lookup, true, "Query of client [cl2] failed.", 0},
        DestinationReadCase{"local client id", &call::KYClient::getClientId, true, "Query of client [cl2] failed.", 0},
        DestinationReadCase{"local client answers id 0", nullptr, true, "Query of client [cl2] failed.", 0,
                            readanswer::c_failed, 0},
        DestinationReadCase{"database client", &call::DocumentumInstance::getDbClientId, true,
                            "Query of instance property [getDbClientId] failed.", 0},
        DestinationReadCase{"database SID", &call::OracleInstance::getOracleSid, true,
                            "Query of instance property [getOracleSid] failed.", 0},
        // Not set: the preset (client 0, no SID) stands and the lookup goes on.
        DestinationReadCase{"database client not set", &call::DocumentumInstance::getDbClientId, true, nullptr, 50,
                            readanswer::c_notSet},
        // No SID: nothing on the destination bears an empty name, so the task's
        // own destination is looked up, which names no instance.
        DestinationReadCase{"database SID not set", &call::OracleInstance::getOracleSid, true,
                            "Error getting instance name from Varnhub.", 0, readanswer::c_notSet},
        DestinationReadCase{"repository on the destination", &call::DocInstance::getDocumentumInstanceId, true,
                            "Query of Documentum instance [DCTMDB] failed.", 0},
        DestinationReadCase{"Oracle instance on the destination", &call::InstanceByName::getInstanceId, false,
                            "Query of instance [DCTMDB] failed.", 0}),
    CaseName());

TEST_F(DctmContextTest, RestorePreparationFailsOnAnUnreadDestination)
{
    // A data-phase restore from repository 40 onto this host, client 3 "cl2",
    // whose task names client 2's instance 7 as destination.
    RegistryStore::Write("Base", "sClientName", "cl2");
    RegistryStore::Write("Base", "sVarnhubHostName", "vh.example.com");
    sim::AppMgr().AddClient(3, "cl2", "cl2.example.com");
    sim::JobManager()
        .SetId(c_jobId, "srcAppType", KY_APPTYPE_DOCUMENTUM)
        .SetId(c_jobId, "srcClientId", 2)
        .SetId(c_jobId, "srcInstanceId", c_repository)
        .SetId(c_jobId, "destClientId", 2)
        .SetId(c_jobId, "destInstanceId", c_instanceId)
        .SetOption(c_jobId, taskopt::restore::c_optExtendedOptions, int64_t{0})
        .SetOption(c_jobId, taskopt::restore::c_optNoCatalog, int64_t{1});
    auto ctx = Initialized<DctmContext>(C::eJmRestore | C::eJmDataRestorePhase, KY_APPTYPE_DOCUMENTUM, c_dctmSubclient);
    ASSERT_TRUE(ctx->IsInitialized());
    // The lookup of this host's client, the first after initialisation's.
    const size_t lookups = Sim().Count(call::KYClient::lookup);
    // Counting the lookups made so far aims the fault at the first lookup during preparation, not
    // at one made during initialisation.
    Sim().Fail(call::KYClient::lookup, static_cast<int>(lookups) + 1);
    TAVError err = ctx->PrepareContext();
    // Exactly one more lookup shows preparation stopped at the failed read instead of retrying or
    // going on.
    EXPECT_EQ(Sim().Count(call::KYClient::lookup), lookups + 1);
    ASSERT_TRUE(err.IsError());
    EXPECT_EQ(err.GetErrorStr(), "Query of client [cl2] failed.");
    EXPECT_EQ(Reported(), std::vector<std::string>{"Query of client [cl2] failed."});
    // Nothing of the task's destination was taken up or loaded.
    EXPECT_EQ(ctx->GetDstInstanceId(), 0);
    // No SID read means the destination instance named by the task was never loaded after the
    // failure.
    EXPECT_EQ(Sim().Count(call::OracleInstance::getOracleSid), 0u);
}

TEST_F(DctmContextTest, UnknownLocalClientFailsEvenWithAGivenDestination)
{
    // This host's client is not known to the server: the task's destination
    // client (another host) must not stand in for it.
    RegistryStore::Write("Base", "sClientName", "cl9");
    // Built but not initialised: this lookup needs only the registry's client name and the
    // instance and destination client set below.
    auto ctx = Make<DctmContext>(C::eJmRestore | C::eJmDataRestorePhase, KY_APPTYPE_DOCUMENTUM, c_dctmSubclient);
    ctx->SetInstanceId(c_repository);
    ctx->SetDstClientId(2);
    // A given id of 77 stays, yet the failure is still recorded on the context, so callers must
    // check GetDctmRestoreFailure rather than the id.
    unsigned long id = 77;
    ctx->CheckDctmRestoreInstances(id);
    EXPECT_EQ(id, 77u);
    ASSERT_TRUE(ctx->GetDctmRestoreFailure().IsError());
    EXPECT_EQ(ctx->GetDctmRestoreFailure().GetErrorStr(), "Query of client [cl9] failed.");

    // A later call that reads everything clears it.
    RegistryStore::Write("Base", "sClientName", "cl1");
    ctx->CheckDctmRestoreInstances(id);
    EXPECT_FALSE(ctx->GetDctmRestoreFailure().IsError());
}

}  // namespace
