/*
 * Tests how the Oracle base context sets itself up for a job. It covers deriving job-mode bits and
 * the object list, full and short initialization, opening backup and restore task objects, the UTC
 * offset, and failure paths. Each test builds a fresh context through the fixture's MakeContext,
 * drives one entry point, and then checks the context's getters against the calls and log lines
 * the simulation recorded. Tests that loop over rows call Sim().Reset() first, so each row's
 * counts and logs cover only that row.
 */
#include <cstdlib>
#include <ctime>

#include "appmgr/KYAppType.h"
#include "jobmgr/standin/EvBkpTaskImpl.h"
#include "jobmgr/standin/EvRstTaskImpl.h"
#include "sim/Simulation.h"
#include "tests/context/ContextTestSupport.h"
#include "tests/support/TimeZoneGuard.h"

namespace {

// Job-mode derivation: the words' bits in, the full set and object list out.
struct JobModeCase {
    // Row label, used as the test-instance name through PrintTo and as the failure message.
    const char* name;
    // Mode bits the context is built with before SetJobModes runs.
    unsigned long long in;
    // Full mode expected after derivation, including the bits the rules add or take away.
    unsigned long long out;
    // Final object list, which is empty for every snapshot-clone row.
    const char* objectList;
    const char* logged = nullptr;  // the list as the job-mode setting logs it, when not the final one
};

// Names the case in test listings instead of dumping its bytes.
inline void PrintTo(const JobModeCase& c, std::ostream* os) { *os << c.name; }

// Each row becomes one test instance. For example, "data backup" goes in as eJmBackup alone and
// comes out with listing, run and index-browse added and the list "B F A F". Discovery and
// cross-check rows show that those modes gain no bits.
const JobModeCase c_jobModeCases[] = {
    {"data backup", C::eJmBackup, C::eJmBackup | C::eJmListing | C::eJmRun | C::eJmIndexBrowse, "B F A F"},
    {"logs backup", C::eJmBackup | C::eJmLogsPhase,
     C::eJmBackup | C::eJmListing | C::eJmRun | C::eJmIndexBrowse | C::eJmLogsPhase, "A F"},
    {"data restore", C::eJmRestore | C::eJmDataRestorePhase,
     C::eJmRestore | C::eJmListing | C::eJmRun | C::eJmListObjects | C::eJmDataRestorePhase, "B I"},
    {"table restore", C::eJmRestore | C::eJmDataRestorePhase | C::eJmTableRestore,
     C::eJmRestore | C::eJmRun | C::eJmDataRestorePhase | C::eJmTableRestore, "B F A F"},
    {"control-file restore", C::eJmRestore | C::eJmCtrlRestorePhase, C::eJmRestore | C::eJmRun | C::eJmCtrlRestorePhase,
     "B O"},
    {"preview backup", C::eJmBackup | C::eJmPreview, C::eJmBackup | C::eJmListing | C::eJmRun | C::eJmPreview, "B O"},
    {"preview logs backup", C::eJmBackup | C::eJmLogsPhase | C::eJmPreview,
     C::eJmBackup | C::eJmListing | C::eJmRun | C::eJmLogsPhase | C::eJmPreview, "B O"},
    // The preview rule runs after the data-restore rule and takes its bit 7 back.
    {"preview data restore", C::eJmRestore | C::eJmDataRestorePhase | C::eJmPreview,
     C::eJmRestore | C::eJmListing | C::eJmRun | C::eJmDataRestorePhase | C::eJmPreview, "B O"},
    // A snapshot clone logs the list it derived, then drops it.
    {"snapshot clone restore", C::eJmRestore | C::eJmDataRestorePhase | C::eJmSnapClone,
     C::eJmRestore | C::eJmListing | C::eJmRun | C::eJmDataRestorePhase | C::eJmSnapClone, "", "B I"},
    {"snapshot clone backup", C::eJmBackup | C::eJmSnapClone,
     C::eJmBackup | C::eJmListing | C::eJmRun | C::eJmIndexBrowse | C::eJmSnapClone, "", "B F A F"},
    {"snapshot clone listing", C::eJmListObjects | C::eJmSnapClone, C::eJmSnapClone, "", "B I"},
    {"snapshot clone alone", C::eJmSnapClone, C::eJmSnapClone, ""},
    {"status listing", C::eJmListing | C::eJmListObjects | C::eJmDbStatus | C::eJmVersionQuery,
     C::eJmListing | C::eJmListObjects | C::eJmDbStatus | C::eJmVersionQuery, "B I"},
    {"discovery", C::eJmDiscover, C::eJmDiscover, "B F A F"},
    {"cross-check", C::eJmCrossCheck, C::eJmCrossCheck, "B F A F"},
};

// Mixes the context fixture with gtest's value parameter so that each table row gets a fresh
// fixture.
class JobModeTest : public ContextFixture, public ::testing::WithParamInterface<JobModeCase> {};

TEST_P(JobModeTest, DerivesBitsAndObjectList)
{
    const JobModeCase& c = GetParam();
    MakeContext(c.in);
    // Only the derivation step runs here; Initialize is not called, so no server objects are
    // loaded.
    ctx->SetJobModes();
    EXPECT_EQ(ctx->GetJobMode(), c.out) << c.name;
    EXPECT_EQ(ctx->GetOraObjNameList(), c.objectList) << c.name;
    // Snapshot-clone rows log the derived list before dropping it, so the expected log line uses
    // logged when it is set. For "snapshot clone restore" it looks for "m_oraObjNameList = [B I]"
    // while the final list is "".
    const std::string logged = std::string("m_oraObjNameList = [") + (c.logged ? c.logged : c.objectList) + "]";
    EXPECT_TRUE(Sim().HasLog(logged)) << logged;
}

INSTANTIATE_TEST_SUITE_P(Table, JobModeTest, ::testing::ValuesIn(c_jobModeCases), CaseName());

// With sSKIPBACKUPBROWSE set to yes, only a plain job-manager data backup gets the list "B O" and
// loses eJmIndexBrowse. Adding the logs phase, snapshot or command-line bit leaves both unchanged.
TEST_F(ContextFixture, SkipBackupBrowseChangesOnlyJobManagerDataBackups)
{
    RegistryStore::Write("OracleAgent", "sSKIPBACKUPBROWSE", "yes");
    struct {
        unsigned long long mode;
        bool applies;
    } cases[] = {
        {C::eJmBackup, true},
        {C::eJmBackup | C::eJmLogsPhase, false},    // logs phase
        {C::eJmBackup | C::eJmSnapshot, false},     // snapshot
        {C::eJmBackup | C::eJmCommandLine, false},  // command-line job
    };
    // The registry value is written once and holds for every row; only the context is rebuilt.
    for (const auto& c : cases) {
        MakeContext(c.mode);
        ASSERT_FALSE(ctx->Initialize(eContextInitFull).IsError());
        EXPECT_EQ(ctx->GetOraObjNameList() == "B O", c.applies) << std::hex << c.mode;
        EXPECT_EQ((ctx->GetJobMode() & C::eJmIndexBrowse) == 0, c.applies) << std::hex << c.mode;
    }
}

// App type is cleared to 0 before Initialize, so the check for KY_APPTYPE_ORACLE shows that full
// initialize sets it. The backup task is opened on the job id with kind 0, and the event's job id
// is filled in.
TEST_F(ContextFixture, FullInitializeOfBackupLoadsServerObjects)
{
    MakeContext(C::eJmBackup | C::eJmDataPhase);
    ctx->SetAppType(0);
    TAVError err = ctx->Initialize(eContextInitFull);
    ASSERT_FALSE(err.IsError()) << err.GetErrorStr();
    EXPECT_TRUE(ctx->IsInitialized());
    EXPECT_EQ(ctx->GetAppType(), KY_APPTYPE_ORACLE);
    EXPECT_EQ(ctx->GetInstanceId(), c_instanceId);
    EXPECT_EQ(ctx->GetClientId(), c_clientId);
    EXPECT_EQ(ctx->GetClientName(), "cl1");
    EXPECT_NE(ctx->GetOracleInstance(), nullptr);
    EXPECT_NE(ctx->GetOracleBackpack(), nullptr);
    EXPECT_EQ(ctx->GetRegSectionName(), "OracleAgent");
    ASSERT_NE(ctx->GetBkpTask(), nullptr);
    EXPECT_EQ(EvBkpTask::Impl::TaskId(*ctx->GetBkpTask()), static_cast<uint64_t>(c_jobId));
    EXPECT_EQ(EvBkpTask::Impl::Kind(*ctx->GetBkpTask()), 0);
    EXPECT_NE(ctx->GetOracleProp(), nullptr);
    EXPECT_EQ(event.getJobId(), static_cast<uint64_t>(c_jobId));
}

// A second full Initialize on an initialized context succeeds without a second application-id
// lookup or a second backup-task construction, so both counts stay at 1.
TEST_F(ContextFixture, RepeatedInitializeLoadsNothingAgain)
{
    MakeContext(C::eJmBackup | C::eJmDataPhase);
    ASSERT_FALSE(ctx->Initialize(eContextInitFull).IsError());
    const size_t lookups = Sim().Count(call::ApplicationId::getApplicationId);
    ASSERT_EQ(lookups, 1u);
    EXPECT_FALSE(ctx->Initialize(eContextInitFull).IsError());
    EXPECT_EQ(Sim().Count(call::ApplicationId::getApplicationId), lookups);
    EXPECT_EQ(Sim().Count(call::EvBkpTask::EvBkpTask), 1u);
    EXPECT_TRUE(ctx->IsInitialized());
}

// The short path loads nothing, derives no bits, opens no task and leaves the registry section
// empty, but it still sets the event's job id and the init type. IsInitialized comes out true only
// when the command-line or executable-mode bit is in the mode.
TEST_F(ContextFixture, BasicInitializeLoadsNothingAndCountsOnlyWithBit30Or35)
{
    // The short way: a basic kind, or a full one on a context whose restore objects are loaded.
    struct {
        const char* name;
        ContextInitType_t kind;
        bool restoreObjectsLoaded;
        unsigned long long mode;
        bool initialized;
    } cases[] = {
        {"basic", eContextInitBasic, false, C::eJmBackup, false},
        {"basic, command line", eContextInitBasic, false, C::eJmBackup | C::eJmCommandLine, true},
        {"basic, executable mode", eContextInitBasic, false, C::eJmBackup | C::eJmExecutableMode, true},
        {"restore objects loaded", eContextInitFull, true, C::eJmRestore | C::eJmDataRestorePhase, false},
        {"restore objects loaded, command line", eContextInitFull, true,
         C::eJmRestore | C::eJmDataRestorePhase | C::eJmCommandLine, true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        Sim().Reset();
        MakeContext(c.mode);
        if (c.restoreObjectsLoaded)
            ctx->MarkRestoreObjectsLoaded();
        // Zeroing the job id first shows that even the short path writes it back as c_jobId.
        event.setJobId(0);
        EXPECT_FALSE(ctx->Initialize(c.kind).IsError());
        EXPECT_EQ(event.getJobId(), static_cast<uint64_t>(c_jobId));
        EXPECT_EQ(ctx->IsInitialized(), c.initialized);
        EXPECT_EQ(ctx->GetInitType(), c.kind);
        // gtest streams the message only when the check fails, so front() is read only when at
        // least one call was recorded.
        EXPECT_TRUE(Sim().Calls().empty()) << Sim().Calls().front().ToString();
        EXPECT_EQ(ctx->GetBkpTask(), nullptr);
        EXPECT_EQ(ctx->GetRstTask(), nullptr);
        // The mode is compared with the input unchanged, which shows SetJobModes is skipped on
        // this path.
        EXPECT_EQ(ctx->GetJobMode(), c.mode);  // not derived
        EXPECT_TRUE(ctx->GetRegSectionName().empty());
        EXPECT_TRUE(Sim().HasLog("context initialize basic or already done"));
        EXPECT_NE(ctx->GetOracleProp(), nullptr);
        EXPECT_NE(ctx->GetContextPrivate(), nullptr);
    }
}

// Only a logs-phase backup to OSC disk with a nonzero sub-task id opens on the XOR id with kind 1.
// For example, 5 ^ 3 = 6 (0b101 ^ 0b011 = 0b110), and the log line names the sub-task id and kind,
// "for 5  1". Every other row opens on job id 1234 with kind 0. When both backup and restore bits
// are set, only the backup task is made.
TEST_F(ContextFixture, OscLogBackupOpensTaskOnSubTask)
{
    // Subclient 3; a sub-task job opens its task on sub-task id XOR subclient id.
    const struct {
        const char* name;
        unsigned long long mode;
        unsigned long long subTaskId;
        uint64_t taskId;
        int kind;
        const char* line;
    } cases[] = {
        {"OSC log sub-task", C::eJmBackup | C::eJmLogsPhase | C::eJmOscDiskBackup, 5, 6, 1,
         "creating backup task mgr object for 5  1"},
        {"OSC log without sub-task", C::eJmBackup | C::eJmLogsPhase | C::eJmOscDiskBackup, 0, c_jobId, 0,
         "creating backup task mgr object for 1234  0"},
        {"OSC data phase", C::eJmBackup | C::eJmDataPhase | C::eJmOscDiskBackup, 5, c_jobId, 0,
         "creating backup task mgr object for 1234  0"},
        {"logs phase not to disk", C::eJmBackup | C::eJmLogsPhase, 5, c_jobId, 0,
         "creating backup task mgr object for 1234  0"},
        {"backup wins over restore", C::eJmBackup | C::eJmRestore | C::eJmLogsPhase | C::eJmOscDiskBackup, 5, 6, 1,
         "creating backup task mgr object for 5  1"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        Sim().Reset();
        MakeContext(c.mode);
        ctx->SetSubTaskId(c.subTaskId, true);
        ctx->SetSubclientId(3);
        // InitTaskObj is called on its own, without Initialize, so the row's mode bits alone
        // decide which task is opened.
        EXPECT_FALSE(ctx->InitTaskObj().IsError());
        ASSERT_NE(ctx->GetBkpTask(), nullptr);
        EXPECT_EQ(EvBkpTask::Impl::TaskId(*ctx->GetBkpTask()), c.taskId);
        EXPECT_EQ(EvBkpTask::Impl::Kind(*ctx->GetBkpTask()), c.kind);
        EXPECT_EQ(ctx->GetRstTask(), nullptr);
        EXPECT_TRUE(Sim().HasLog(c.line));
    }
}

// Restore jobs open a restore task on the job id, data backups open a backup task, and discovery
// or listing opens neither, each with its own log line.
TEST_F(ContextFixture, TaskObjectsByJobKind)
{
    const struct {
        const char* name;
        unsigned long long mode;
        bool backupTask;
        bool restoreTask;
        const char* line;
    } cases[] = {
        {"restore", C::eJmRestore | C::eJmDataRestorePhase, false, true, "creating restore task mgr object for 1234"},
        {"discovery", C::eJmDiscover, false, false, "no task objects initialized for discover"},
        {"listing", C::eJmListing | C::eJmListObjects, false, false, "no task objects initialized"},
        {"backup", C::eJmBackup | C::eJmDataPhase, true, false, "creating backup task mgr object for 1234  0"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        Sim().Reset();
        MakeContext(c.mode);
        EXPECT_FALSE(ctx->InitTaskObj().IsError());
        EXPECT_EQ(ctx->GetBkpTask() != nullptr, c.backupTask);
        // ASSERT stops the row here so that the restore-task getter below never dereferences null.
        ASSERT_EQ(ctx->GetRstTask() != nullptr, c.restoreTask);
        if (c.restoreTask) {
            EXPECT_EQ(EvRstTask::Impl::JobId(*ctx->GetRstTask()), static_cast<uint64_t>(c_jobId));
        }
        EXPECT_TRUE(Sim().HasLog(c.line));
    }
}

// A restore task set before InitTaskObj is kept as the same pointer, not replaced, and no backup
// task is added.
TEST_F(ContextFixture, RestoreTaskKeptWhenFactorySetOne)
{
    MakeContext(C::eJmRestore | C::eJmDataRestorePhase);
    EvRstTask* given = new EvRstTask(99, 0, nullptr, false);
    ctx->SetRstTask(given);
    ctx->InitTaskObj();
    EXPECT_EQ(ctx->GetRstTask(), given);
    EXPECT_EQ(ctx->GetBkpTask(), nullptr);
}

// POSIX TZ strings count hours west of UTC, while the offset is seconds east. So "IST-5:30" gives
// 5.5 × 3600 = 19800, "UTC0" gives 0 and "EST5" gives −18000.
TEST_F(ContextFixture, UtcOffsetFollowsTheHostTimeZone)
{
    struct {
        const char* tz;
        long long offset;
    } cases[] = {{"IST-5:30", 19800}, {"UTC0", 0}, {"EST5", -18000}};
    for (const auto& c : cases) {
        TimeZoneGuard zone(c.tz);
        MakeContext(C::eJmBackup | C::eJmDataPhase);
        ASSERT_FALSE(ctx->Initialize(eContextInitFull).IsError());
        EXPECT_EQ(ctx->GetUtcOffset(), c.offset) << c.tz;
    }
}

// A logs-phase OSC disk backup with Varnhub sync on and Varnhub offline initializes without the
// application-id lookup, the registry-key fetch or an Oracle instance, yet it still opens the
// backup task.
TEST_F(ContextFixture, VarnhubLessOscDiskBackupLoadsNothing)
{
    // An IST zone is set so that a UTC offset of 0 shows the offset computation was skipped, not
    // that the host is on UTC.
    TimeZoneGuard zone("IST-5:30");
    RegistryStore::Write("Varnhub", "sSyncOracleRegKeysFromVarnhub", "Y");
    MakeContext(C::eJmBackup | C::eJmLogsPhase | C::eJmOscDiskBackup);
    ctx->SetVHOffline(true);
    ASSERT_TRUE(ctx->IsVarnhubLessOscDiskBackupMode());
    EXPECT_FALSE(ctx->Initialize(eContextInitFull).IsError());
    EXPECT_TRUE(ctx->IsInitialized());
    EXPECT_EQ(ctx->GetUtcOffset(), 0);
    EXPECT_EQ(Sim().Count(call::ApplicationId::getApplicationId), 0u);
    EXPECT_EQ(Sim().Count(call::TavBackup::fetchRegKeys), 0u);
    EXPECT_EQ(ctx->GetOracleInstance(), nullptr);
    EXPECT_NE(ctx->GetBkpTask(), nullptr);  // the task object is still opened
}

// When the application-id lookup fails, Initialize returns that lookup's error text, leaves the
// context uninitialized and logs the failure. Exactly one major event is raised, by the failing
// loader.
TEST_F(ContextFixture, FailedLoaderFailsInitializeOnce)
{
    Sim().Fail(call::ApplicationId::getApplicationId);
    MakeContext(C::eJmBackup | C::eJmDataPhase);
    TAVError err = ctx->Initialize(eContextInitFull);
    ASSERT_TRUE(err.IsError());
    EXPECT_EQ(err.GetErrorStr(), "error ApplicationId lookup.");
    EXPECT_FALSE(ctx->IsInitialized());
    EXPECT_TRUE(Sim().HasLog("app manager objects initialize failed"));
    EXPECT_EQ(Sim().Count(call::EvEvent::MajorEvent), 1u);  // raised where it was built, not again
}

}  // namespace
