#include <string>

#include <gtest/gtest.h>

#include "appmgr/KYAppType.h"
#include "common/OracleProp_t.h"
#include "contexts/DctmContext.h"
#include "contexts/InstanceContextTestSupport.h"
#include "registry/Registry.h"
#include "sim/SimAppManager.h"

namespace {

class DctmContextTest : public InstanceContextFixture {
protected:
    static constexpr long c_repository = 40;
    static constexpr long c_dctmSubclient = 41;

    void SetUp() override
    {
        InstanceContextFixture::SetUp();
        Load(DctmScenario());
    }

    sim::SimSubclient& DctmSubclient() { return *sim::AppMgr().FindSubclient(c_dctmSubclient); }
    std::unique_ptr<DctmContext> Backup(unsigned long long mode = c_dataBackup)
    {
        return Initialized<DctmContext>(mode, KY_APPTYPE_DOCUMENTUM, c_dctmSubclient);
    }
};

TEST_F(DctmContextTest, BackupPreparesWithTheRepositoryDatabase)
{
    auto ctx = Backup();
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
    sim::AppMgr().FindInstance(c_repository)->props.erase("oracleSid");
    auto ctx = Backup();
    ASSERT_FALSE(ctx->LoadInstance().IsError());
    EXPECT_EQ(ctx->GetOracleProp()->m_sid, "REPO1");
}

struct StreamCase {
    const char* name;
    const char* property;
    const char* value;
    int streams;
    const char* warning;  // raised once, or null
};

class DctmStreamsTest : public DctmContextTest, public ::testing::WithParamInterface<StreamCase> {};

TEST_P(DctmStreamsTest, InvalidCountWarnsAndRunsOneStream)
{
    const StreamCase& c = GetParam();
    DctmSubclient().Set(c.property, c.value);
    auto ctx = Backup();
    int streams = -5;
    const bool data = std::string(c.property) == "dataBkpStream";
    TAVError err = data ? ctx->GetTotalDataStreams(streams) : ctx->GetTotalLogStreams(streams);
    EXPECT_FALSE(err.IsError());
    EXPECT_EQ(streams, c.streams);
    if (c.warning)
        EXPECT_EQ(Reported(), std::vector<std::string>{c.warning});
    else
        EXPECT_TRUE(Reported().empty());
}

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

struct ModeCase {
    const char* name;
    int backupMode;
    const char* noLightOutMsg;  // configuration value, or null
    unsigned long long bitsAdded;
    bool lightOut;
    const char* lightOutParams;
};

class DctmBackupModeTest : public DctmContextTest, public ::testing::WithParamInterface<ModeCase> {};

TEST_P(DctmBackupModeTest, BackupModeSetsOfflineAndLightOut)
{
    const ModeCase& c = GetParam();
    DctmSubclient()
        .Set("backupMode", std::to_string(c.backupMode))
        .Set("controlFileBackup", "1")
        .Set("spFileBackup", "0");
    if (c.noLightOutMsg)
        RegistryStore::Write(GetSectionName(KY_APPTYPE_DOCUMENTUM), "sDCTMBACKUPNOLIGHTOUTMSG", c.noLightOutMsg);
    sim::AppMgr().FindInstance(c_repository)->Set("backupSetting", "0x100000007");
    auto ctx = Backup();
    const unsigned long long examined = c_offline | c_lightOut | c_backupMode3;
    EXPECT_EQ(ctx->GetJobMode() & examined, c.bitsAdded);
    EXPECT_EQ(ctx->IsLightOutBackup(), c.lightOut);
    EXPECT_EQ(ctx->GetOracleProp()->m_lightOutParams, c.lightOutParams);
    EXPECT_TRUE(ctx->IsBackupCtrlFiles());
    EXPECT_FALSE(ctx->IsBackupSPFile());
    EXPECT_EQ(ctx->GetInstanceBackupValue(), 7);
}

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
    auto ctx = Backup(C::eJmBackup | c.phase);
    ctx->SetBkpLevel(c.level);
    bool goAhead = c.given;
    EXPECT_FALSE(ctx->CheckIfNothingToDo(goAhead).IsError());
    EXPECT_EQ(goAhead, c.goAhead);
}

const unsigned long long c_data = C::eJmDataPhase;
const unsigned long long c_logs = C::eJmLogsPhase;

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

struct DestinationCase {
    const char* name;
    unsigned long given;
    const char* dbClientId;    // of the source repository
    bool dctmOnDestination;    // a repository of the same database on the destination client
    bool oracleOnDestination;  // an Oracle instance of that name there
    unsigned long expected;
};

class DctmRestoreDestinationTest : public DctmContextTest, public ::testing::WithParamInterface<DestinationCase> {};

TEST_P(DctmRestoreDestinationTest, DestinationInstance)
{
    const DestinationCase& c = GetParam();
    // Restored onto this host, client 3 "cl2".
    RegistryStore::Write("Base", "sClientName", "cl2");
    sim::AppMgr().AddClient(3, "cl2", "cl2.example.com");
    sim::AppMgr().FindInstance(c_repository)->Set("dbClientId", c.dbClientId);
    if (c.dctmOnDestination)
        sim::AppMgr().AddInstance(50, 3, KY_APPTYPE_DOCUMENTUM, "REPO2").Set("oracleSid", "DCTMDB");
    if (c.oracleOnDestination)
        sim::AppMgr().AddInstance(60, 3, KY_APPTYPE_ORACLE, "DCTMDB");
    auto ctx = Make<DctmContext>(C::eJmRestore | C::eJmDataRestorePhase, KY_APPTYPE_DOCUMENTUM, c_dctmSubclient);
    ctx->SetInstanceId(c_repository);
    unsigned long id = c.given;
    ctx->CheckDctmRestoreInstances(id);
    EXPECT_EQ(id, c.expected);
    EXPECT_EQ(ctx->GetClientName(), "cl2");
    EXPECT_FALSE(ctx->GetClientHostNameMangled().empty());
}

INSTANTIATE_TEST_SUITE_P(
    Cases, DctmRestoreDestinationTest,
    ::testing::Values(DestinationCase{"given id stays", 77, "3", true, true, 77},
                      DestinationCase{"database on the destination client", 0, "3", true, true, 40},
                      DestinationCase{"repository of the database elsewhere", 0, "2", true, true, 50},
                      DestinationCase{"Oracle instance of the database elsewhere", 0, "2", false, true, 60},
                      DestinationCase{"nothing found", 0, "2", false, false, 0}),
    CaseName());

TEST_F(DctmContextTest, DestinationLookupFailures)
{
    struct Case {
        sim::CallName failing;
        bool dctmOnDestination;
        unsigned long expected;
    };
    // A failed Documentum lookup falls back to the Oracle instance; a failed
    // Oracle lookup leaves none.
    const Case cases[] = {{call::DocInstance::getDocumentumInstanceId, true, 60},
                          {call::InstanceByName::getInstanceId, false, 0}};
    for (const Case& c : cases) {
        Sim().Reset();
        Load(BaseScenario());
        Load(DctmScenario());
        RegistryStore::Write("Base", "sClientName", "cl2");
        sim::AppMgr().AddClient(3, "cl2", "cl2.example.com");
        if (c.dctmOnDestination)
            sim::AppMgr().AddInstance(50, 3, KY_APPTYPE_DOCUMENTUM, "REPO2").Set("oracleSid", "DCTMDB");
        sim::AppMgr().AddInstance(60, 3, KY_APPTYPE_ORACLE, "DCTMDB");
        auto ctx = Make<DctmContext>(C::eJmRestore | C::eJmCtrlRestorePhase, KY_APPTYPE_DOCUMENTUM, c_dctmSubclient);
        ctx->SetInstanceId(c_repository);
        Sim().Fail(c.failing, 1);
        unsigned long id = 0;
        ctx->CheckDctmRestoreInstances(id);
        EXPECT_EQ(id, c.expected) << c.failing;
        EXPECT_EQ(Sim().Count(c.failing), 1u);
    }
}

}  // namespace
