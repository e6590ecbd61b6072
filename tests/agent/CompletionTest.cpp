// What the newer agent's completion reads from its context and subclient. The
// progress pace, failed phases and refusals both agents share are in
// agentshared/ProgressTest.
#include <string>
#include <vector>

#include "agentshared/JobReports.h"
#include "appmgr/KYAppType.h"
#include "common/OracleProp_t.h"
#include "contexts/SAPHanaContext.h"
#include "tests/agent/AgentTestSupport.h"
#include "util/KyTime.h"
#include "util/standin/KyVirtualClock.h"

namespace {

// Short name for the context type whose job-mode flags the tables combine.
typedef OraBaseContext C;
namespace Bkp = call::KYBkpJobClient;
namespace Rst = call::KYRstJobClient;
namespace Job = call::KYJobClient;

// One MiB (1048576 bytes), set as m_totalBytesDiff in Start.
const long long c_mb = 1LL << 20;
const int c_interval = 30;
// The virtual clock starts here. c_start, 1700000000 seconds, is the reference time and the " -r "
// value the job client is expected to receive.
const int64_t c_startMs = 1700000000000LL;
const long long c_start = c_startMs / 1000;
// The level as the job client records it.
const int c_selectiveOfflineFull = KYBKPLEVEL_SEL_OFFLINE_FULL;
const int c_full = KYBKPLEVEL_FULL;
const int c_incr = KYBKPLEVEL_INCR;
// Only calls whose names start with one of these three prefixes count in NextJobCallsAre.
const sim::CallFilter c_jobClient{"KYBkpJobClient::", "KYRstJobClient::", "KYJobClient::"};

// An agent whose post-backup information answers as the test says.
class ProgressAgent : public TestAgent {
public:
    // Stands in for the post-backup browse: it counts each call and returns postBrowseResult,
    // which is 0 unless a test sets it.
    int DoPostBackupBrowse() override
    {
        ++postBrowseCalls;
        return postBrowseResult;
    }
    int postBrowseCalls = 0;
    int postBrowseResult = 0;
};

class CompletionTest : public AgentFixture {
protected:
    // Starts the virtual clock at c_startMs, builds the context and the job object, then drops the
    // calls made so far, so that NextJobCallsAre sees only the completion's calls. An ASSERT here
    // returns from Start only, not from the calling test.
    void Start(unsigned long long jobMode, KYAppType appType = KY_APPTYPE_ORACLE,
               eRunStatus status = eRunStatusJobManager)
    {
        KyVirtualClock::Enable(c_startMs);
        GiveContext(agent, jobMode, appType);
        Ctx(agent).SetRunStatus(status);
        Ctx(agent).SetVHName("vh.example.com");
        Ctx(agent).AllocateOracleProp();
        agent.m_secondsToWait = c_interval;
        agent.m_totalBytesDiff = c_mb;
        ASSERT_EQ(agent.JobObjectInitialize(0), 0);
        SkipCalls();
    }
    // The job-client calls since the last look are exactly `expected`, in order.
    ::testing::AssertionResult NextJobCallsAre(const std::vector<sim::ExpectedCall>& expected)
    {
        return NextCallsAre(c_jobClient, expected);
    }

    // Used by Start and the single-case tests; the table tests build their own ProgressAgent for
    // each case.
    ProgressAgent agent;
};

// For a full data phase, a script that backs up the database or a datafile sets the data attribute
// and sends it with updateInfo, whatever its case and with tabs or line breaks between words. A
// tablespace or plain text sets nothing. A standby control file sets the control-file attribute
// but sends nothing. An open mode of exactly "MOUNTED" adds the mounted-full flag; "mounted" does
// not, though the attribute is still sent. An incremental level or a logs phase sets and sends
// nothing.
TEST_F(CompletionTest, OfflineFullMarksFromTheScript)
{
    const unsigned long long data = C::eJmBackup | C::eJmDataPhase;
    const unsigned long long logs = C::eJmBackup | C::eJmLogsPhase;
    const unsigned long long dataWord = JobReports::c_attribDataBackup;
    const unsigned long long controlFile = JobReports::c_attribControlFile;
    // The two calls, in this order, that each case sending its attribute expects.
    const std::vector<sim::ExpectedCall> sent = {{Bkp::setBkpAttributes, sim::Hex(JobReports::c_attribDataBackup)},
                                                 {Bkp::updateInfo, false}};
    struct Case {
        const char* script;
        const char* openMode;
        int level;
        unsigned long long jobMode;
        unsigned long long attrib;
        bool mountedFull;
        std::vector<sim::ExpectedCall> calls;
    } cases[] = {
        // clang-format off
        {"backup database include current controlfile", "READ WRITE", c_full, data, dataWord,    false, sent},
        {"BACKUP DATABASE;",                            "READ WRITE", c_full, data, dataWord,    false, sent},
        {"run { backup\tdatafile\n3; }",                "READ WRITE", c_full, data, dataWord,    false, sent},
        {"BACKUP TABLESPACE;",                          "READ WRITE", c_full, data, 0,           false, {}},
        {"database files",                              "READ WRITE", c_full, data, 0,           false, {}},
        {"backup current controlfile for standby",      "READ WRITE", c_full, data, controlFile, false, {}},
        {"backup database plus archivelog",             "MOUNTED",    c_full, data, dataWord,    true,  sent},
        {"backup database plus archivelog",             "mounted",    c_full, data, dataWord,    false, sent},
        {"backup database",                             "MOUNTED",    c_incr, data, 0,           false, {}},
        {"backup database plus archivelog",             "MOUNTED",    c_full, logs, 0,           false, {}},
        // clang-format on
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.script);
        // Reset for each case so that each case's calls are read on their own.
        Sim().Reset();
        ProgressAgent one;
        GiveContext(one, c.jobMode);
        Ctx(one).SetVHName("vh.example.com");
        Ctx(one).AllocateOracleProp();
        Ctx(one).GetOracleProp()->m_oraMode = c.openMode;
        Ctx(one).SetBkpLevel(c.level);
        ASSERT_EQ(one.JobObjectInitialize(0), 0);
        SkipCalls();
        one.m_rmanScript = c.script;
        // The script is given first, because SetFullOfflineBackup reads it together with the open
        // mode and level set above.
        one.SetFullOfflineBackup();
        EXPECT_EQ(one.m_backupAttrib, c.attrib);
        EXPECT_EQ((Ctx(one).GetJobMode() & C::eJmMountedFull) != 0, c.mountedFull);
        EXPECT_TRUE(NextJobCallsAre(c.calls));
    }
}

// Each case checks the job-client calls of one NotifyVarnhubJobComplete and how often the browse
// ran. An offline or mounted-full data backup first changes the level to selective offline full. A
// table-browse backup sends the reference time through concatPhaseParams instead of
// setReferenceTime. Snap-to-tape, logs and failed phases send only complete, and a SAP command-id
// run sends progress 100 first. The browse runs only for successful job-manager backups.
TEST_F(CompletionTest, CompletionOfEachKindOfJob)
{
    const unsigned long long data = C::eJmBackup | C::eJmDataPhase;
    const unsigned long long logs = C::eJmBackup | C::eJmLogsPhase;
    const unsigned long long dataWord = JobReports::c_attribDataBackup;
    const KYAppType oracle = KY_APPTYPE_ORACLE;
    const eRunStatus jobManager = eRunStatusJobManager;
    // These two statuses make complete receive 14 and 3 as its first argument in the cases below.
    const KYJobStatus phaseDone = JobReports::c_statusLikeSuccess14;
    const KYJobStatus toolDone = JobReports::c_statusLikeSuccess3;
    struct Case {
        const char* name;
        unsigned long long jobMode;
        KYAppType appType;
        eRunStatus status;
        int level;
        unsigned long long attrib;
        KYJobStatus jobStatus;
        KYJobStatusFor statusFor;
        std::vector<sim::ExpectedCall> calls;
        int postBrowseCalls;
    } cases[] = {
        // clang-format off
        {"data backup",
         data,                                  oracle,                jobManager,            c_full, 0,        JMSUCCESS, JMSTATUS_FOR_JOB,
         {{Bkp::setReferenceTime, c_start}, {Bkp::updateInfo, false}, {Bkp::complete, 1, 2, 0, 0}},
         1},
        {"offline full data backup with attributes",
         data | C::eJmOffline,                  KY_APPTYPE_ORACLE_RAC, jobManager,            c_full, dataWord, phaseDone, JMSTATUS_FOR_PHASE,
         {{Bkp::setReferenceTime, c_start}, {Bkp::changeBkpLevelTo, c_selectiveOfflineFull}, {Bkp::setBkpAttributes, sim::Hex(JobReports::c_attribDataBackup)},
          {Bkp::updateInfo, false}, {Bkp::complete, 14, 1, 0, 0}},
         1},
        {"mounted full from the command-line tool",
         data | C::eJmMountedFull | C::eJmCommandTool, KY_APPTYPE_SAP_ORACLE, eRunStatusCommandLine, c_full, 0, toolDone, JMSTATUS_FOR_JOB,
         {{Bkp::setReferenceTime, c_start}, {Bkp::changeBkpLevelTo, c_selectiveOfflineFull}, {Bkp::updateInfo, false},
          {Bkp::complete, 3, 2, 0, 0}},
         0},
        {"table-browse backup",
         data | C::eJmTableBrowse,              oracle,                jobManager,            c_incr, 0,        JMSUCCESS, JMSTATUS_FOR_JOB,
         {{Bkp::concatPhaseParams, " -r " + std::to_string(c_start) + " ", 3}, {Bkp::updateInfo, false},
          {Bkp::complete, 1, 2, 0, 0}},
         1},
        {"snap to tape keeps its attributes",
         logs | C::eJmSnapToTape,               oracle,                jobManager,            c_full, dataWord, JMSUCCESS, JMSTATUS_FOR_JOB,
         {{Bkp::complete, 1, 2, 0, 0}},
         1},
        {"logs backup",
         logs,                                  oracle,                jobManager,            c_full, 0,        JMSUCCESS, JMSTATUS_FOR_PHASE,
         {{Bkp::complete, 1, 1, 0, 0}},
         1},
        {"failed backup phase",
         data,                                  oracle,                jobManager,            c_full, dataWord, JMFAILURE, JMSTATUS_FOR_PHASE,
         {{Bkp::complete, 2, 1, 0, 0}},
         0},
        {"sap command-id backup",
         logs,                                  KY_APPTYPE_SAP_ORACLE, eRunStatusCommandId,   c_full, 0,        JMSUCCESS, JMSTATUS_FOR_JOB,
         {{Job::updateJobProgress, 100}, {Bkp::complete, 1, 2, 0, 0}},
         0},
        {"restore",
         C::eJmRestore,                         oracle,                jobManager,            0, 0,        JMSUCCESS, JMSTATUS_FOR_JOB,
         {{Rst::setTotFiles2Add, 4}, {Rst::updateInfo, false}, {Rst::complete, 1, 0, false, 2, 0, 0}},
         0},
        // clang-format on
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        Sim().Reset();
        // Each case restarts the clock, so its reference time is again c_start.
        KyVirtualClock::Enable(c_startMs);
        ProgressAgent one;
        GiveContext(one, c.jobMode, c.appType);
        Ctx(one).SetRunStatus(c.status);
        Ctx(one).SetVHName("vh.example.com");
        Ctx(one).SetBkpLevel(c.level);
        ASSERT_EQ(one.JobObjectInitialize(0), 0);
        SkipCalls();
        one.m_backupAttrib = c.attrib;
        // The restore case expects this count in setTotFiles2Add.
        one.m_filesReported = 4;
        ASSERT_EQ(one.NotifyVarnhubJobComplete(c.jobStatus, c.statusFor, 0), 0);
        EXPECT_TRUE(NextJobCallsAre(c.calls));
        EXPECT_EQ(one.postBrowseCalls, c.postBrowseCalls);
    }
}

// A SAP HANA data backup below SPS10 takes reference time 0, and a whole
// failed job-manager job sends that time before its final status.
TEST_F(CompletionTest, SapHanaReferenceTimeFollowsTheSupportPackageStack)
{
    // At SPS10 a failed job sends only complete, as a failed phase below SPS10 does. A
    // command-line run below SPS10 takes c_start as it would at SPS10.
    const int sps10 = SAPHanaContext::c_sps10;
    const int lastBelowSps10 = sps10 - 1;
    // clang-format off
    struct Case {
        const char* name;
        int sps;
        eRunStatus runStatus;
        KYJobStatus jobStatus;
        KYJobStatusFor statusFor;
        std::vector<sim::ExpectedCall> calls;
    } cases[] = {
        {"success below SPS10", lastBelowSps10, eRunStatusJobManager, JMSUCCESS, JMSTATUS_FOR_JOB,
         {{Bkp::setReferenceTime, 0}, {Bkp::updateInfo, false}, {Bkp::complete, 1, 2, 0, 0}}},
        {"success at SPS10", sps10, eRunStatusJobManager, JMSUCCESS, JMSTATUS_FOR_JOB,
         {{Bkp::setReferenceTime, c_start}, {Bkp::updateInfo, false}, {Bkp::complete, 1, 2, 0, 0}}},
        {"failed job below SPS10", lastBelowSps10, eRunStatusJobManager, JMFAILURE, JMSTATUS_FOR_JOB,
         {{Bkp::setReferenceTime, 0}, {Bkp::updateInfo, false}, {Bkp::complete, 2, 2, 0, 0}}},
        {"failed job at SPS10", sps10, eRunStatusJobManager, JMFAILURE, JMSTATUS_FOR_JOB,
         {{Bkp::complete, 2, 2, 0, 0}}},
        {"failed phase below SPS10", lastBelowSps10, eRunStatusJobManager, JMFAILURE, JMSTATUS_FOR_PHASE,
         {{Bkp::complete, 2, 1, 0, 0}}},
        {"command-line run below SPS10", lastBelowSps10, eRunStatusCommandLine, JMSUCCESS, JMSTATUS_FOR_JOB,
         {{Bkp::setReferenceTime, c_start}, {Bkp::updateInfo, false}, {Bkp::complete, 1, 2, 0, 0}}},
    };
    // clang-format on
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        Sim().Reset();
        KyVirtualClock::Enable(c_startMs);
        ProgressAgent one;
        // Built by hand with the fixture's event, job and subclient; m_context owns the context
        // after reset.
        auto* hana = new SAPHanaContext();
        one.m_context.reset(hana);
        hana->SetEvent(&event);
        hana->AllocateContextPrivate();
        hana->SetJobId(c_jobId);
        hana->SetSubclientId(c_subclientId);
        hana->SetAppType(KY_APPTYPE_SAP_HANA);
        hana->SetJobMode(C::eJmBackup | C::eJmDataPhase);
        hana->SetRunStatus(c.runStatus);
        hana->SetVHName("vh.example.com");
        hana->SetSPSVersion(c.sps);
        ASSERT_EQ(one.JobObjectInitialize(0), 0);
        SkipCalls();
        ASSERT_EQ(one.NotifyVarnhubJobComplete(c.jobStatus, c.statusFor, 0), 0);
        EXPECT_TRUE(NextJobCallsAre(c.calls));
        // The HANA completion never runs the post-backup browse in any of these cases.
        EXPECT_EQ(one.postBrowseCalls, 0);
    }
}

TEST_F(CompletionTest, PreviewCompletesWithoutReport)
{
    Start(C::eJmBackup | C::eJmDataPhase | C::eJmPreview);
    // A preview sends no job-client call and runs no browse.
    EXPECT_EQ(agent.NotifyVarnhubJobComplete(JMSUCCESS, JMSTATUS_FOR_JOB, 0), 0);
    EXPECT_TRUE(NextJobCallsAre({}));
    EXPECT_EQ(agent.postBrowseCalls, 0);
}

// Unlike the older agent, the newer one retries a failed restore phase even
// where backups are not to be retried.
TEST_F(CompletionTest, FailedRestorePhaseIsRetriedThoughBackupsAreNot)
{
    // Turning backup retries off shows that the restore's retry does not depend on this value.
    RegistryStore::Write("OracleAgent", "DoNotRetryBackup", "1");
    ProgressAgent one;
    GiveContext(one, C::eJmRestore);
    Ctx(one).SetVHName("vh.example.com");
    ASSERT_EQ(one.JobObjectInitialize(0), 0);
    SkipCalls();
    ASSERT_EQ(one.NotifyVarnhubJobComplete(JMFAILURE, JMSTATUS_FOR_PHASE, 0), 0);
    EXPECT_TRUE(NextJobCallsAre({{Rst::complete, 2, 0, false, 1, 0, 0}}));
}

TEST_F(CompletionTest, FailingPostBackupInformationEndsTheCompletion)
{
    // A job that reports success must have reported what it backed up.
    Start(C::eJmBackup | C::eJmDataPhase);
    // The browse fails, so NotifyVarnhubJobComplete returns -1 before complete is sent and records
    // the error as the first error.
    agent.postBrowseResult = -1;
    EXPECT_EQ(agent.NotifyVarnhubJobComplete(JMSUCCESS, JMSTATUS_FOR_JOB, 0), -1);
    EXPECT_TRUE(Sim().HasLog("Post Backup browse received errors"));
    EXPECT_EQ(Sim().Count(sim::call::KYBkpJobClient::complete), 0u);
    EXPECT_STREQ(agent.m_firstErr, "Post Backup browse received errors.");
}

TEST_F(CompletionTest, DocumentumSubclientWithSaOrFtiTakesNoReferenceTime)
{
    // With backupSA "1" on a Documentum subclient, the level still changes to selective offline
    // full and the browse runs once, but no setReferenceTime is sent.
    Subclient().appType = KY_APPTYPE_DOCUMENTUM;
    Subclient().Set("backupSA", "1");
    Start(C::eJmBackup | C::eJmDataPhase | C::eJmOffline, KY_APPTYPE_DOCUMENTUM);
    Ctx(agent).SetBkpLevel(KYBKPLEVEL_FULL);
    ASSERT_EQ(agent.NotifyVarnhubJobComplete(JMSUCCESS, JMSTATUS_FOR_JOB, 0), 0);
    EXPECT_TRUE(NextJobCallsAre(
        {{Bkp::changeBkpLevelTo, c_selectiveOfflineFull}, {Bkp::updateInfo, false}, {Bkp::complete, 1, 2, 0, 0}}));
    EXPECT_EQ(agent.postBrowseCalls, 1);
}

TEST_F(CompletionTest, UnreadDocumentumSettingsEndTheCompletion)
{
    // A reference time would stand for a backup of SA or FTI, which takes none.
    for (const sim::CallName* read :
         {&sim::call::ApplicationId::getSubclient, &sim::call::DocumentumSubclient::getBackupSA,
          &sim::call::DocumentumSubclient::getBackupFTI}) {
        // Each of the three reads is failed in turn. Any one of them ends the completion with the
        // same first error, before setReferenceTime or complete is sent.
        SCOPED_TRACE(read->str());
        Sim().Reset();
        // Seeded again after each Reset, because the loop starts every read from a fresh
        // simulator.
        SeedBase();
        Subclient().appType = KY_APPTYPE_DOCUMENTUM;
        Subclient().Set("backupSA", "1");
        TestAgent one;
        GiveContext(one, C::eJmBackup | C::eJmDataPhase, KY_APPTYPE_DOCUMENTUM);
        Ctx(one).SetVHName("vh.example.com");
        ASSERT_EQ(one.JobObjectInitialize(0), 0);
        // Armed after JobObjectInitialize, so the fault can hit only a read made by the
        // completion.
        Sim().Fail(*read, 1);
        EXPECT_EQ(one.NotifyVarnhubJobComplete(JMSUCCESS, JMSTATUS_FOR_JOB, 0), -1);
        EXPECT_STREQ(one.m_firstErr, "Query of the Documentum subclient's SA and FTI settings failed.");
        EXPECT_EQ(Sim().Count(sim::call::KYBkpJobClient::setReferenceTime), 0u);
        EXPECT_EQ(Sim().Count(sim::call::KYBkpJobClient::complete), 0u);
        ExpectArmedFaultsFired();
    }
}

}  // namespace
