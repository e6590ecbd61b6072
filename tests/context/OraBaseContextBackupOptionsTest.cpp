/*
 * Checks what preparation of a backup job derives from the fixture's simulated records: job-mode
 * bits, option bits, light-out arguments, image copy transport, block level, standby handling,
 * instance backup value, stream counts and the snapshot index marker. Each test writes subclient
 * and instance values, task options of job c_jobId or registry values first. It then calls
 * MakeContext and usually a full Initialize, and reads the context's getters. Some tests call a
 * single step, such as FetchBackupOptions, GetBackupStreams or InitSnapIndexType, directly on a
 * context. The stream tests use TestContext's set counts and call counters and a log-writer level
 * guard to see which count was chosen and whether its line was logged.
 */
#include <map>

#include "appmgr/KYAppType.h"
#include "appmgr/SAPHANAInstance.h"
#include "common/ArchDataTypes.h"
#include "common/OracleProp_t.h"
#include "common/TaskOptionIds.h"
#include "event/CLogWriterInterface.h"
#include "event/standin/SimLogWriter.h"
#include "jobmgr/KYBkpJobClient.h"
#include "sim/SimArchiveManager.h"
#include "sim/Simulation.h"
#include "tests/context/ContextTestSupport.h"
#include "tests/support/ReadAnswers.h"

namespace orabasecontextbackupoptionstest {

using namespace taskopt::backup;

namespace {

// One backup job: its mode, the subclient's and instance's values and the task's
// options in; the bits and fields that FetchBackupOptions derives out.
struct OptionsCase {
    // Shown in test listings through PrintTo.
    const char* name;
    unsigned long long mode;
    std::map<std::string, std::string> subclient;
    std::map<std::string, std::string> instance;
    // Task options keyed by taskopt::backup id, stored on the simulated job c_jobId.
    std::map<uint32_t, std::string> task;
    // Every bit here must be set after Initialize; bits in neither mask are left unchecked.
    unsigned long long bitsSet;
    // Every bit here must be clear after Initialize.
    unsigned long long bitsClear;
    // Compared whole with GetOptions, so any extra option bit fails the row.
    unsigned long options;
};

// Names the case in test listings instead of dumping its bytes.
inline void PrintTo(const OptionsCase& c, std::ostream* os) { *os << c.name; }

const unsigned long long c_dataPhaseJob = C::eJmBackup | C::eJmDataPhase;
const unsigned long long c_logsPhaseJob = C::eJmBackup | C::eJmLogsPhase;

// Bits that a data backup with no subclient or task values must not get.
const unsigned long long c_plainClear = C::eJmLightOut | C::eJmOffline | C::eJmTableBrowse | C::eJmBackupMode3;

// A subclient value list holding only backupMode, its number written as text.
std::map<std::string, std::string> BackupMode(int mode) { return {{"backupMode", std::to_string(mode)}}; }

// clang-format off
const OptionsCase c_optionCases[] = {
    // {name, job mode,
    //  the subclient's values, the instance's, the task's options, bits set, bits clear, options}
    {"plain data backup",                      c_dataPhaseJob,
     {},                                                {}, {},                                                             0,                                  c_plainClear,                      0},
    {"backup mode 2 is offline",               c_dataPhaseJob,
     BackupMode(C::c_bkpModeOffline),                   {}, {},                                                             C::eJmOffline,                      C::eJmBackupMode3,                 0},
    {"backup mode 3",                          c_dataPhaseJob,
     BackupMode(C::c_bkpMode3),                         {}, {},                                                             C::eJmBackupMode3,                  C::eJmOffline,                     0},
    {"backup mode 1 adds nothing",             c_dataPhaseJob,
     BackupMode(C::c_bkpModeOfflineLightOut),           {}, {},                                                             0,                                  C::eJmOffline | C::eJmBackupMode3, 0},
    {"custom script",                          c_dataPhaseJob,
     {},                                                {}, {{taskopt::backup::c_optCustomScript, "1"}},                    0,                                  0,                                 C::eOptCustomScript},
    {"table browse",                           c_dataPhaseJob,
     {{"enableTableBrowse", "1"}},                      {}, {},                                                             C::eJmTableBrowse,                  0,                                 0},
    {"light-out with sql connect",             c_dataPhaseJob,
     {{"lightOutScript", "1"}, {"useSQLConnect", "1"}}, {}, {},                                                             C::eJmLightOut | C::eJmLightOutSql, 0,                                 0},
    {"light-out script ignored in logs phase", c_logsPhaseJob,
     {{"lightOutScript", "1"}},                         {}, {},                                                             0,                                  C::eJmLightOut,                    0},
    {"vss snapshot",                           c_dataPhaseJob | C::eJmSnapshot,
     {{"allowVssForSnapbackup", "1"}},                  {}, {},                                                             C::eJmVss,                          0,                                 0},
    {"snapshot integrity check",               c_dataPhaseJob | C::eJmSnapshot,
     {{"sqlIntegrityCheck", "1"}},                      {}, {},                                                             0,                                  C::eJmVss,                         C::eOptSnapIntegrityCheck},
    {"integrity check needs a snapshot",       c_dataPhaseJob,
     {{"sqlIntegrityCheck", "1"}},                      {}, {},                                                             0,                                  0,                                 0},
    {"discovery of a snapshot subclient",      C::eJmBackup | C::eJmDiscover,
     {{"snapBackupEnabled", "1"}},                      {}, {},                                                             C::eJmSnapshot,                     0,                                 0},
    {"command tool flag and script",           c_dataPhaseJob | C::eJmCommandTool,
     {},                                                {}, {{taskopt::backup::c_optTaskScript, "run {backup database;}"}}, 0,                                  0,                                 0x20},
    {"command tool empty script",              c_dataPhaseJob | C::eJmCommandTool,
     {},                                                {}, {{taskopt::backup::c_optTaskScript, ""}},                       0,                                  0,                                 0},
};
// clang-format on

class BackupOptionsTest : public ContextFixture, public ::testing::WithParamInterface<OptionsCase> {};

// Records and task options are written before MakeContext, because Initialize reads them. For
// example, the light-out row sets lightOutScript and useSQLConnect to 1 and expects eJmLightOut
// and eJmLightOutSql. The logs-phase row with the same script expects eJmLightOut clear.
TEST_P(BackupOptionsTest, DerivesBitsAndOptions)
{
    const OptionsCase& c = GetParam();
    for (const auto& p : c.subclient)
        Subclient().Set(p.first, p.second);
    for (const auto& p : c.instance)
        InstanceRecord().Set(p.first, p.second);
    for (const auto& o : c.task)
        sim::JobManager().SetOption(c_jobId, o.first, o.second);
    MakeContext(c.mode);
    TAVError err = ctx->Initialize(eContextInitFull);
    ASSERT_FALSE(err.IsError()) << err.GetErrorStr();
    // Masking checks only the listed bits; the job mode also keeps its backup and phase bits.
    EXPECT_EQ(ctx->GetJobMode() & c.bitsSet, c.bitsSet) << c.name;
    EXPECT_EQ(ctx->GetJobMode() & c.bitsClear, 0u) << c.name;
    EXPECT_EQ(ctx->GetOptions(), c.options) << c.name;
}

INSTANTIATE_TEST_SUITE_P(Table, BackupOptionsTest, ::testing::ValuesIn(c_optionCases), CaseName());

// The task script of a command-tool job ends up in the Oracle properties' light-out parameters,
// and the group option sets the command-tool flag. With both set, the options word holds exactly
// these two bits.
TEST_F(ContextFixture, CommandToolScriptGoesToLightOutParameters)
{
    sim::JobManager().SetOption(c_jobId, taskopt::backup::c_optTaskScript, std::string("run {backup database;}"));
    sim::JobManager().SetGroupOption(c_jobId, taskopt::backup::c_groupCmdToolFlag, taskopt::backup::c_optCmdToolFlag,
                                     true);
    MakeContext(C::eJmBackup | C::eJmDataPhase | C::eJmCommandTool);
    ASSERT_FALSE(ctx->Initialize(eContextInitFull).IsError());
    EXPECT_EQ(ctx->GetOracleProp()->m_lightOutParams, "run {backup database;}");
    EXPECT_TRUE(ctx->IsCmdToolFlagOption());
    EXPECT_EQ(ctx->GetOptions(), static_cast<unsigned long long>(C::eOptCommandToolFlag | C::eOptTaskScript));
}

// A SAP HANA instance 8 whose subclient 6 is set to offline, with a task whose custom script
// option is 1. None of this shows in the context, and getBackupMode is never called.
TEST_F(ContextFixture, SapHanaReadsOnlyCommandToolOptions)
{
    sim::AppMgr().AddInstance(8, c_clientId, KY_APPTYPE_SAP_HANA, "HDB");
    sim::AppMgr().AddSubclient(6, 8).Set("backupMode", std::to_string(C::c_bkpModeOffline));
    sim::JobManager().SetOption(c_jobId, taskopt::backup::c_optCustomScript, int64_t(1));
    MakeContext(C::eJmBackup | C::eJmDataPhase, 135);
    // Set after MakeContext, which leaves the fixture's subclient 5 on the context, so that
    // Initialize loads subclient 6.
    ctx->SetSubclientId(6);
    ASSERT_FALSE(ctx->Initialize(eContextInitFull).IsError());
    EXPECT_EQ(ctx->GetJobMode() & C::eJmOffline, 0u);
    EXPECT_EQ(ctx->GetOptions(), 0u);
    EXPECT_EQ(Sim().Count(call::OracleBackpack::getBackupMode), 0u);
}

// SetLightOutSettings writes 5, 1, 30, 3, 10 and 1 in that order, and the arguments join them with
// ';' in the same order.
TEST_F(ContextFixture, LightOutArgumentsAndPfile)
{
    ctxtest::SetLightOutSettings(Subclient().Set("lightOutScript", "1"));
    MakeContext(C::eJmBackup | C::eJmDataPhase);
    ASSERT_FALSE(ctx->Initialize(eContextInitFull).IsError());
    EXPECT_TRUE(ctx->IsLightOutBackup());
    EXPECT_EQ(ctx->GetLightOutArguments(), "5;1;30;3;10;1");
    EXPECT_EQ(ctx->GetOracleProp()->m_pfilePath, "/u01/init.ora");

    // Clearing drops the waits, tries and parameter file and keeps only the script switch, so each
    // of the six fields reads as 0.
    Subclient().props.clear();
    Subclient().Set("lightOutScript", "1");
    MakeContext(C::eJmBackup | C::eJmDataPhase);
    ASSERT_FALSE(ctx->Initialize(eContextInitFull).IsError());
    EXPECT_EQ(ctx->GetLightOutArguments(), "0;0;0;0;0;0");
}

TEST_F(ContextFixture, LogSwitchRule)
{
    struct {
        const char* option;  // c_optLogsToBackup, null: not set
        const char* archDests;
        int backupMode;
        bool disabledAfter;
    } cases[] = {
        {nullptr, "1", C::c_bkpModeDefault, false},  // 0 counts as 7, with destinations 6: log switch enabled
        {nullptr, "0", C::c_bkpModeDefault, true},   // 7: all logs, switch stays disabled
        {"3", "0", C::c_bkpModeDefault, false},
        {"3", "0", C::c_bkpModeOffline, true},  // an offline backup keeps it disabled
    };
    // Each row clears the subclient values and the job's options, so nothing of an earlier row
    // stays.
    for (const auto& c : cases) {
        Subclient().props.clear();
        Subclient()
            .Set("disableSwitch", "1")
            .Set("useBackupArchiveLogDests", c.archDests)
            .Set("backupMode", std::to_string(c.backupMode));
        // Without this reset, an option from an earlier row would still stand for a row whose
        // option is null.
        sim::JobManager().Reset();
        if (c.option)
            sim::JobManager().SetOption(c_jobId, c_optLogsToBackup, std::string(c.option));
        MakeContext(C::eJmBackup | C::eJmLogsPhase);
        ASSERT_FALSE(ctx->Initialize(eContextInitFull).IsError());
        EXPECT_EQ(ctx->IsDisableLogSwitch(), c.disabledAfter)
            << (c.option ? c.option : "-") << " " << c.archDests << " " << c.backupMode;
    }
}

TEST_F(ContextFixture, ImageCopyTransportValueByDatabaseName)
{
    // A single instance is looked up by its name orcl upper-cased to ORCL, not by this unique
    // name, as the registry key below shows.
    InstanceRecord().Set("dbUniqueName", "orcl_stby");
    Subclient().Set("snapImageCopy", "1").Set("imageCopyDir", "/ic");
    RegistryStore::Write("OracleAgent", "sIMAGECOPY_WITH_XPORT_FOR_ORCL", "3");
    MakeContext(C::eJmBackup | C::eJmDataPhase | C::eJmSnapshot);
    ASSERT_FALSE(ctx->Initialize(eContextInitFull).IsError());
    EXPECT_TRUE(ctx->IsImageCopyBkp());
    EXPECT_EQ(ctx->GetImageCopyDir(), "/ic");
    EXPECT_EQ(ctx->GetImageCopyBkpForXport(), 3);

    // A RAC database is looked up by its upper-cased unique name; an empty value changes nothing.
    sim::AppMgr().AddInstance(9, c_clientId, KY_APPTYPE_ORACLE_RAC, "orcl1").Set("dbUniqueName", "orcl_stby");
    // A RAC instance 9 with subclient 10, whose image copy switch is on.
    sim::AppMgr().AddSubclient(10, 9).Set("snapImageCopy", "1");
    // The key is the RAC instance's unique name orcl_stby upper-cased, under the RAC agent's
    // section.
    RegistryStore::Write("OracleRacAgent", "sIMAGECOPY_WITH_XPORT_FOR_ORCL_STBY", "");
    MakeContext(C::eJmBackup | C::eJmDataPhase | C::eJmSnapshot, 80);
    // Replaces the subclient 5 that MakeContext left, so instance 9's records are read.
    ctx->SetSubclientId(10);
    ASSERT_FALSE(ctx->Initialize(eContextInitFull).IsError());
    EXPECT_EQ(ctx->GetImageCopyBkpForXport(), 0);
    // A value larger than any int: it is not taken, and the transport value stays 0.
    RegistryStore::Write("OracleRacAgent", "sIMAGECOPY_WITH_XPORT_FOR_ORCL_STBY", "99999999999999999999");
    MakeContext(C::eJmBackup | C::eJmDataPhase | C::eJmSnapshot, 80);
    ctx->SetSubclientId(10);
    ASSERT_FALSE(ctx->Initialize(eContextInitFull).IsError());
    EXPECT_EQ(ctx->GetImageCopyBkpForXport(), 0);  // out of range: not taken
}

TEST_F(ContextFixture, BlockLevelAndItsDisableSwitch)
{
    Subclient().Set("oraBackupCopyInterface", std::to_string(C::c_copyInterfaceBlockLevel));
    MakeContext(C::eJmBackup | C::eJmDataPhase | C::eJmSnapshot);
    ASSERT_FALSE(ctx->Initialize(eContextInitFull).IsError());
    EXPECT_TRUE(ctx->IsBlockLevelBackup());

    // Written after the first context, so only the second one reads Yes and turns block level off
    // despite the same copy interface.
    RegistryStore::Write("OracleAgent", "sSNAP_BACKUP_DISABLE_BLOCK_TRACKING", "Yes");
    MakeContext(C::eJmBackup | C::eJmDataPhase | C::eJmSnapshot);
    ASSERT_FALSE(ctx->Initialize(eContextInitFull).IsError());
    EXPECT_FALSE(ctx->IsBlockLevelBackup());
}

TEST_F(ContextFixture, StandbyRuleNeedsEveryCondition)
{
    // Each row after the first breaks one condition of the first: an empty role, skip read-only
    // off, the standby registry value off, or a logs phase.
    struct {
        const char* role;
        const char* skip;
        bool onStandby;
        unsigned long long mode;
        bool applies;
    } cases[] = {
        {"PRIMARY,STANDBY", "1", true, C::eJmBackup | C::eJmDataPhase, true},
        {"", "1", true, C::eJmBackup | C::eJmDataPhase, false},
        {"PRIMARY,STANDBY", "0", true, C::eJmBackup | C::eJmDataPhase, false},
        {"PRIMARY,STANDBY", "1", false, C::eJmBackup | C::eJmDataPhase, false},
        {"PRIMARY,STANDBY", "1", true, C::eJmBackup | C::eJmLogsPhase, false},
    };
    for (const auto& c : cases) {
        // Each row writes all three values again, so no reset is needed between rows.
        InstanceRecord().Set("databaseRole", c.role);
        Subclient().Set("skipReadOnly", c.skip);
        RegistryStore::Write("OracleAgent", "nORA_RUN_DATA_BACKUP_ON_STANDBY", c.onStandby ? "1" : "0");
        MakeContext(c.mode);
        ASSERT_FALSE(ctx->Initialize(eContextInitFull).IsError());
        // When the rule applies, the object list becomes B O, index browse is dropped and the skip
        // value reads 1.
        EXPECT_EQ(ctx->GetOraObjNameList() == "B O", c.applies) << c.role << "/" << c.skip << "/" << c.onStandby;
        EXPECT_EQ((ctx->GetJobMode() & C::eJmIndexBrowse) == 0, c.applies);
        EXPECT_EQ(ctx->GetStandbySkipReadOnly(), c.applies ? 1 : 0);
    }
}

TEST_F(ContextFixture, InstanceBackupValueAndMirrorlaneBaseline)
{
    const struct {
        const char* name;
        unsigned long long mode;
        const char* backupSetting;
        bool baselineOption;
        // Expected GetInstanceBackupValue. 4294967298 is 2^32 + 2, so its low 32 bits give 2. A
        // logs-phase baseline job reads 1 even though the instance holds 5.
        int value;
        bool baseline;
    } cases[] = {
        {"low 32 bits of the instance's value", C::eJmBackup | C::eJmDataPhase, "4294967298", false, 2, false},
        {"baseline job of a logs phase", C::eJmBackup | C::eJmLogsPhase, "5", true, 1, true},
        {"baseline option outside the logs phase", C::eJmBackup | C::eJmDataPhase, "5", true, 5, false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // Clears the previous row's task options before this row sets its own.
        sim::JobManager().Reset();
        InstanceRecord().Set("backupSetting", c.backupSetting);
        sim::JobManager().SetBoolOption(c_jobId, c_optBaseLineForSync, c.baselineOption);
        MakeContext(c.mode);
        // Only lines logged by this row's Initialize are searched for the baseline line.
        const size_t logsBefore = Sim().Logs().size();
        ASSERT_FALSE(ctx->Initialize(eContextInitFull).IsError());
        EXPECT_EQ(ctx->GetInstanceBackupValue(), c.value);
        EXPECT_EQ(ctx->IsBaseLineJobForSync(), c.baseline);
        bool logged = false;
        const auto logs = Sim().Logs();
        for (size_t i = logsBefore; i < logs.size(); ++i)
            logged |= logs[i].text == "Base line Job for Mirrorlane = [TRUE]";
        EXPECT_EQ(logged, c.baseline);
    }
}

// In a CDM discovery with the transport registry value 2 and integrity check on, the discovery
// step adds the snapshot bit. The snapshot reads then run as well, giving transport 2 and the
// integrity check option.
TEST_F(ContextFixture, CdmDiscoveryRunsTheSnapshotSteps)
{
    RegistryStore::Write("OracleAgent", "sIMAGECOPY_WITH_XPORT_FOR_ORCL", "2");
    Subclient().Set("sqlIntegrityCheck", "1");
    MakeContext(C::eJmBackup | C::eJmDiscover);
    ctx->SetCDMBkp(true);
    ctx->SetJobMode(C::eJmBackup | C::eJmDiscover);  // the discovery step itself must add the snapshot bit
    ASSERT_FALSE(ctx->Initialize(eContextInitFull).IsError());
    EXPECT_NE(ctx->GetJobMode() & C::eJmSnapshot, 0u);
    EXPECT_EQ(ctx->GetImageCopyBkpForXport(), 2);
    EXPECT_EQ(ctx->GetOptions() & C::eOptSnapIntegrityCheck,
              static_cast<unsigned long long>(C::eOptSnapIntegrityCheck));
}

// After a successful Initialize, the instance is swapped for a SAP HANA one with the same id.
// SetInstanceForTest deletes the old one. FetchBackupOptions, called directly, must then fail with
// a text that names the wrong kind.
TEST_F(ContextFixture, InstanceOfAnotherKindIsAClearFailure)
{
    MakeContext(C::eJmBackup | C::eJmDataPhase);
    ASSERT_FALSE(ctx->Initialize(eContextInitFull).IsError());
    ctx->SetInstanceForTest(new SAPHANAInstance(c_instanceId));
    TAVError err = ctx->FetchBackupOptions();
    ASSERT_TRUE(err.IsError());
    EXPECT_EQ(err.GetErrorStr(), "Instance object of the job is not an Oracle instance.");
}

// Stream counts of a backup phase.
struct StreamsCase {
    const char* name;
    unsigned long long mode;
    int appType;
    int backupLevel;
    // The subclient's onlineFull switch; dataBackupStreams is 6 in every row.
    bool onlineFull;
    int selOnline;  // given on the command line
    int expected;
    // How many times TestContext's data-stream answer must be asked.
    int dataCalls;
    // How many times TestContext's log-stream answer must be asked.
    int logCalls;
    bool writerLine;  // "m_streamsToUse" through the log writer
};

// Names the case in test listings instead of dumping its bytes.
inline void PrintTo(const StreamsCase& c, std::ostream* os) { *os << c.name; }

// App types as int, the type of the table's field.
const int c_oracle = KY_APPTYPE_ORACLE;
const int c_rac = KY_APPTYPE_ORACLE_RAC;

// Each row shows how the count is chosen. The data phase takes TestContext's 4. No phase keeps the
// preset 99. A full logs preview with online full takes dataBackupStreams 6 and asks for no count.
// A given count of 3 is taken as it is for Oracle, while RAC ignores it and asks for 2.
const StreamsCase c_streamCases[] = {
    // clang-format off
    {"data phase",                                 C::eJmBackup | C::eJmDataPhase,                     c_oracle, 1, false, 0, 4,  1, 0, true},
    {"logs phase",                                 C::eJmBackup | C::eJmLogsPhase,                     c_oracle, 1, false, 0, 2,  0, 1, true},
    {"command tool data",                          C::eJmBackup | C::eJmDataPhase | C::eJmCommandTool, c_oracle, 1, false, 0, 4,  1, 0, false},
    {"command tool other",                         C::eJmBackup | C::eJmCommandTool,                   c_oracle, 1, false, 0, 2,  0, 1, false},
    {"no phase keeps the count",                   C::eJmBackup,                                       c_oracle, 1, false, 0, 99, 0, 0, false},
    {"full preview online-full logs",              C::eJmBackup | C::eJmLogsPhase | C::eJmPreview,     c_oracle, 1, true,  0, 6,  0, 0, true},
    {"incremental preview online-full logs",       C::eJmBackup | C::eJmLogsPhase | C::eJmPreview,     c_oracle, 2, true,  0, 2,  0, 1, true},
    {"full logs without preview or custom script", C::eJmBackup | C::eJmLogsPhase,                     c_oracle, 1, true,  0, 2,  0, 1, true},
    {"RAC ignores online full",                    C::eJmBackup | C::eJmLogsPhase | C::eJmPreview,     c_rac,    1, true,  0, 2,  0, 1, true},
    {"RAC ignores a given count",                  C::eJmBackup | C::eJmLogsPhase,                     c_rac,    2, false, 3, 2,  0, 1, true},
    {"given count for logs",                       C::eJmBackup | C::eJmLogsPhase,                     c_oracle, 2, false, 3, 3,  0, 0, true},
    // clang-format on
};

// Raises the log writer's level for one test; the line of GetBackupStreams is level 6.
class WriterLevelGuard {
public:
    // Takes the writer only when the global one is a SimLogWriter; otherwise the guard changes
    // nothing and restores nothing.
    explicit WriterLevelGuard(int level)
        : m_writer(dynamic_cast<SimLogWriter*>(g_ptrLogWriter.get())), m_old(m_writer ? m_writer->GetLogLevel() : 0)
    {
        if (m_writer)
            m_writer->SetLogLevel(level);
    }
    // Puts back the level found at construction, so later tests log at their usual level.
    ~WriterLevelGuard()
    {
        if (m_writer)
            m_writer->SetLogLevel(m_old);
    }

private:
    SimLogWriter* m_writer;
    int m_old;
};

class StreamsTest : public ContextFixture, public ::testing::WithParamInterface<StreamsCase> {};

TEST_P(StreamsTest, ChoosesTheCount)
{
    const StreamsCase& c = GetParam();
    // The 6 here is the count a full logs preview with online full must take.
    Subclient().Set("onlineFull", c.onlineFull ? "1" : "0").Set("dataBackupStreams", "6");
    MakeContext(c.mode, c.appType);
    ctx->SetBkpLevel(c.backupLevel);
    ctx->SetSelOnlineLogStreams(c.selOnline);
    // A preset that only the row with no phase must keep.
    ctx->SetStreams(99);
    ctx->dataStreams = 4;
    ctx->logStreams = 2;
    ASSERT_FALSE(ctx->Initialize(eContextInitFull).IsError());
    ctx->SetAppType(c.appType);  // the subclient of the fixture is an Oracle one
    // Raised after Initialize, so level 6 applies only while GetBackupStreams runs.
    WriterLevelGuard level(6);
    ASSERT_FALSE(ctx->GetBackupStreams().IsError());
    EXPECT_EQ(ctx->GetStreams(), c.expected) << c.name;
    EXPECT_EQ(ctx->dataStreamCalls, c.dataCalls) << c.name;
    EXPECT_EQ(ctx->logStreamCalls, c.logCalls) << c.name;
    // The line carries the chosen count, for example "m_streamsToUse :4" for the data phase.
    EXPECT_EQ(Sim().HasLog("m_streamsToUse :" + std::to_string(c.expected)), c.writerLine) << c.name;
}

// The online-full reads of a full logs preview, failed and not set: a failed
// read is reported naming the option; not set, the log streams are used.
TEST_F(ContextFixture, OnlineFullStreamReadsFailedOrNotSet)
{
    const int logStreams = 2;
    const int onlineFullStreams = 6;
    struct {
        const char* name;
        const sim::CallName& call;
        long long answer;
        const char* failure;
        int streams;
    } cases[] = {
        {"online full failed", sim::call::OracleBackpack::getOnlineFull, readanswer::c_failed,
         "Query of sub-client option [getOnlineFull] failed.", 0},
        {"online full not set", sim::call::OracleBackpack::getOnlineFull, readanswer::c_notSet, nullptr, logStreams},
        {"data streams failed", sim::call::OracleBackpack::getDataBackupStreams, readanswer::c_failed,
         "Query of sub-client option [getDataBackupStreams] failed.", 0},
        {"data streams not set", sim::call::OracleBackpack::getDataBackupStreams, readanswer::c_notSet, nullptr,
         logStreams},
        {"both read", sim::call::OracleBackpack::getDataBackupStreams, 0, nullptr, onlineFullStreams},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        Subclient().Set("onlineFull", "1").Set("dataBackupStreams", std::to_string(onlineFullStreams));
        MakeContext(C::eJmBackup | C::eJmLogsPhase | C::eJmPreview);
        ctx->SetBkpLevel(KYBKPLEVEL_FULL);
        ctx->logStreams = logStreams;
        ASSERT_FALSE(ctx->Initialize(eContextInitFull).IsError());
        // Arms only the next call of the read, counting the calls Initialize already made, so only
        // GetBackupStreams' read gets the answer. For the answer 0, nothing is armed.
        if (c.answer != 0)
            Sim().Fail(c.call, static_cast<int>(Sim().Count(c.call)) + 1, c.answer);
        const TAVError err = ctx->GetBackupStreams();
        // The armed answer must have been reached.
        SimFixture::ExpectArmedFaultsFired();
        // Checks the outcome against c.failure, which is null for rows that must go on.
        ASSERT_TRUE(readanswer::EndedAsArmed(err, c.failure));
        if (c.failure) {
            // A failed read is reported to the job; the count is not checked then.
            EXPECT_TRUE(err.IsSetJPR());
            continue;
        }
        EXPECT_EQ(ctx->GetStreams(), c.streams);
    }
}

// Level 5 is below the line's level 6, so the count is still chosen but no line is logged. No
// Initialize is needed for this.
TEST_F(ContextFixture, StreamsLineNeedsWriterLevelSix)
{
    MakeContext(C::eJmBackup | C::eJmDataPhase);
    ctx->dataStreams = 4;
    WriterLevelGuard level(5);
    ASSERT_FALSE(ctx->GetBackupStreams().IsError());
    EXPECT_EQ(ctx->GetStreams(), 4);
    EXPECT_FALSE(Sim().HasLog("m_streamsToUse"));
}

INSTANTIATE_TEST_SUITE_P(Table, StreamsTest, ::testing::ValuesIn(c_streamCases), CaseName());

// When TestContext's stream answer fails, GetBackupStreams fails and the preset 7 is left
// unchanged.
TEST_F(ContextFixture, StreamFailureLeavesTheCount)
{
    MakeContext(C::eJmBackup | C::eJmDataPhase);
    ctx->SetStreams(7);
    ctx->failStreams = true;
    EXPECT_TRUE(ctx->GetBackupStreams().IsError());
    EXPECT_EQ(ctx->GetStreams(), 7);
}

// Only a level-2 snapshot backup without table browse queries the archive files. It marks
// eOptNoSnapIndexFile when no snapshot-metadata file is found, including when the query fails;
// levels other than 2 and table browse make no query.
TEST_F(ContextFixture, SnapIndexTypeMarksAMissingIndexFile)
{
    struct {
        int level;
        unsigned long long extra;
        bool indexFile;
        bool armFault;
        bool marked;
        size_t queries;
    } cases[] = {
        {2, 0, false, false, true, 1},
        {2, 0, true, false, false, 1},
        {2, 0, false, true, true, 1},
        {1, 0, false, false, false, 0},
        {2, C::eJmTableBrowse, false, false, false, 0},
    };
    for (const auto& c : cases) {
        // Each row starts with no archive files and no armed faults.
        sim::ArchiveManager().Reset();
        Sim().ClearFaults();
        if (c.indexFile) {
            // A snapshot-metadata file of the fixture's subclient, instance and client, which
            // stops the marker.
            sim::SimArchiveFile file;
            file.id = 40;
            file.appId = c_subclientId;
            file.instanceId = c_instanceId;
            file.clientId = c_clientId;
            file.appType = KY_APPTYPE_ORACLE;
            file.dataType = archtype::c_snapMetadata;
            file.createTime = 1000;
            sim::ArchiveManager().AddFile(file);
        }
        if (c.armFault)
            Sim().Fail(call::ArMgrClientAPI::getArchFileListByTime, 0, 5);
        MakeContext(C::eJmBackup | C::eJmDataPhase | C::eJmSnapshot | c.extra);
        // InitSnapIndexType runs without Initialize, so the instance and client ids are set on the
        // context directly.
        ctx->SetInstanceId(c_instanceId);
        ctx->SetClientId(c_clientId);
        ctx->SetBkpLevel(c.level);
        // Counted from here, so only this row's queries count.
        const size_t before = Sim().Count(call::ArMgrClientAPI::getArchFileListByTime);
        ctx->InitSnapIndexType();
        EXPECT_EQ((ctx->GetOptions() & C::eOptNoSnapIndexFile) != 0, c.marked)
            << c.level << " " << c.indexFile << " " << c.armFault;
        EXPECT_EQ(Sim().Count(call::ArMgrClientAPI::getArchFileListByTime) - before, c.queries);
    }
}

}  // namespace

}  // namespace orabasecontextbackupoptionstest
