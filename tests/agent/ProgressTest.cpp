/*
 * Drives the agent's progress and completion reports against a simulated job manager and a virtual
 * clock, and checks the exact job-client calls each notification makes. ProgressAgent replaces the
 * Oracle post-backup step, so completion tests can count its runs and make it fail.
 * ProgressTest::Start enables the clock, builds the context and job object, and marks the call
 * log. NewCalls then returns only the job-client calls made since the last look, and At moves the
 * clock to an absolute second. Tests that loop over cases reset the simulation and build a fresh
 * agent for each case. They mark the log after JobObjectInitialize so the set-up's own calls are
 * not counted.
 */
#include <string>
#include <vector>

#include "agent/AgentTestSupport.h"
#include "common/OracleProp_t.h"
#include "contexts/SAPHanaContext.h"
#include "util/KyTime.h"
#include "util/standin/KyVirtualClock.h"

namespace {

typedef OraBaseContext C;

// A restore hands over bytes only when more than this many are unreported, because Start sets it
// as m_totalBytesDiff; 1 << 20 is 1048576.
const long long c_mb = 1LL << 20;
// Seconds between timed job updates, which Start sets as m_secondsToWait.
const int c_interval = 30;
// Start of the virtual clock in milliseconds; completions expect it in whole seconds as the
// reference time, 1700000000, as the error texts below show.
const int64_t c_startMs = 1700000000000LL;

// An agent whose post-backup information answers as the test says.
class ProgressAgent : public TestAgent {
public:
    // Counts each run of the post-backup step and returns the scripted result instead of asking
    // Oracle, so a completion test sees whether the step ran and can make it fail.
    int DoPostBackupBrowse() override
    {
        ++postBrowseCalls;
        return postBrowseResult;
    }
    int postBrowseCalls = 0;
    int postBrowseResult = 0;
};

class ProgressTest : public AgentFixture {
protected:
    void Start(unsigned long long jobMode, KYAppType appType = 22, eRunStatus status = eRunStatusJobManager)
    {
        // The clock is enabled before anything reads the time, so the throttling intervals and
        // reference times come out the same on every run.
        KyVirtualClock::Enable(c_startMs);
        GiveContext(agent, jobMode, appType);
        Ctx(agent).SetRunStatus(status);
        Ctx(agent).SetVHName("vh.example.com");
        Ctx(agent).AllocateOracleProp();
        agent.m_secondsToWait = c_interval;
        agent.m_totalBytesDiff = c_mb;
        ASSERT_EQ(agent.JobObjectInitialize(0), 0);
        // Marked after JobObjectInitialize, so the job object's own set-up calls never appear in
        // the first NewCalls.
        m_seen = Sim().Calls().size();
    }
    // The job-client calls since the last look, as "name(args)" without the client's class.
    std::vector<std::string> NewCalls()
    {
        // Keeps only the calls of the three job-client classes and strips the class, so that
        // "KYBkpJobClient::updateInfo(false)" comes back as "updateInfo(false)".
        std::vector<std::string> out;
        const auto calls = Sim().Calls();
        for (size_t i = m_seen; i < calls.size(); ++i) {
            const std::string& name = calls[i].name;
            if (name.rfind("KYBkpJobClient::", 0) != 0 && name.rfind("KYRstJobClient::", 0) != 0 &&
                name.rfind("KYJobClient::", 0) != 0)
                continue;
            std::string text = calls[i].ToString();
            out.push_back(text.substr(text.find("::") + 2));
        }
        // Moving the mark on means each call is returned once, and each step compares only what
        // its own notification sent.
        m_seen = calls.size();
        return out;
    }
    // Current virtual time in seconds since the epoch.
    long long Now() const { return c_startMs / 1000 + m_elapsed; }
    // Takes an absolute second since the start and advances the clock by the difference, so the
    // steps must rise; going from 10 to 12 advances 2000 ms.
    void At(long long seconds)
    {
        KyVirtualClock::AdvanceMs((seconds - m_elapsed) * 1000);
        m_elapsed = seconds;
    }

    ProgressAgent agent;
    size_t m_seen = 0;
    long long m_elapsed = 0;
};

// files and bytes are running totals done by that second, and calls are the job-client calls that
// the continue notification is expected to make then.
struct Step {
    long long at;  // seconds since the job started
    long long files;
    long long bytes;
    std::vector<std::string> calls;
};

TEST_F(ProgressTest, RestoreProgressIsThrottled)
{
    Start(C::eJmRestore);
    const std::string threshold = std::to_string(c_mb + 1);
    // At 10 the 5 bytes are far below c_mb, yet they go along with the 2 new files. At 13 exactly
    // c_mb is pending and stays. At 14 c_mb + 1 goes without an update, because the 30-second
    // interval counted from the update at 12 has not run out.
    const Step steps[] = {
        {0, 0, 0, {}},
        {10, 2, 5, {"setNumSuccessful2Add(2)", "setUncompBytes2Add(5)", "updateInfo(false)"}},
        {12, 3, 5, {"setNumSuccessful2Add(1)", "updateInfo(false)"}},
        {13, 3, 5 + c_mb, {}},
        {14, 3, 5 + c_mb + 1, {"setUncompBytes2Add(" + threshold + ")"}},
        // The interval ran out: it restarts, though nothing is due.
        {43, 3, 5 + c_mb + 1, {}},
        {60, 3, 6 + 3 * c_mb, {"setUncompBytes2Add(" + std::to_string(2 * c_mb) + ")"}},
        {74, 3, 7 + 5 * c_mb, {"setUncompBytes2Add(" + std::to_string(2 * c_mb + 1) + ")", "updateInfo(false)"}},
    };
    // At 60 only 17 seconds of the interval restarted at 43 have gone, so just the bytes go (6 + 3
    // * c_mb minus 5 + c_mb + 1 is 2 * c_mb). At 74, 31 seconds have gone, so the update follows
    // the 2 * c_mb + 1 bytes.
    for (const auto& step : steps) {
        SCOPED_TRACE(step.at);
        At(step.at);
        agent.m_filesDone = step.files;
        agent.m_bytesDone = step.bytes;
        ASSERT_EQ(agent.NotifyVarnhubJobContinue(), 0);
        EXPECT_EQ(NewCalls(), step.calls);
    }
    // The totals handed over are 5 + (c_mb + 1) + 2 * c_mb + (2 * c_mb + 1), which is 7 + 5 *
    // c_mb.
    EXPECT_EQ(agent.m_filesReported, 3);
    EXPECT_EQ(agent.m_bytesReported, 7 + 5 * c_mb);
}

TEST_F(ProgressTest, BackupHandsOverFilesOnly)
{
    Start(C::eJmBackup | C::eJmDataPhase);
    // A backup never hands over bytes, even 40 * c_mb of them. A new file count goes at once as
    // the difference (4 - 1 = 3 at 102), followed by an update.
    const Step steps[] = {
        {0, 0, 10 * c_mb, {}},
        {100, 0, 20 * c_mb, {}},
        {101, 1, 30 * c_mb, {"addFilesXferred(1)", "updateInfo(false)"}},
        {102, 4, 40 * c_mb, {"addFilesXferred(3)", "updateInfo(false)"}},
    };
    for (const auto& step : steps) {
        SCOPED_TRACE(step.at);
        At(step.at);
        agent.m_filesDone = step.files;
        agent.m_bytesDone = step.bytes;
        ASSERT_EQ(agent.NotifyVarnhubJobContinue(), 0);
        EXPECT_EQ(NewCalls(), step.calls);
    }
    EXPECT_EQ(agent.m_bytesReported, 0);
}

TEST_F(ProgressTest, RefusedUpdateIsTheFirstError)
{
    Start(C::eJmBackup);
    Sim().Fail(sim::call::KYBkpJobClient::updateInfo);
    agent.m_filesDone = 1;
    // A refused update makes the notification return -1 and leaves its text as the first error.
    EXPECT_EQ(agent.NotifyVarnhubJobContinue(), -1);
    EXPECT_STREQ(agent.m_firstErr, "m_jobObject->updateInfo() failed.");
}

TEST_F(ProgressTest, NoJobObjectNoProgress)
{
    // JobObjectInitialize is never called, so there is no job object: both notifications return 0
    // and nothing is reported.
    GiveContext(agent, C::eJmBackup);
    agent.m_filesDone = 5;
    EXPECT_EQ(agent.NotifyVarnhubJobContinue(), 0);
    EXPECT_EQ(agent.m_filesReported, 0);
    EXPECT_EQ(agent.NotifyVarnhubJobComplete(JMSUCCESS, JMSTATUS_FOR_JOB, 0), 0);
}

TEST_F(ProgressTest, OfflineFullMarksFromTheScript)
{
    // A level-1 data-phase script that backs up the whole database marks the data attribute and
    // sends it at once. The words may be in any case and separated by tabs or newlines, and
    // datafile counts too. A tablespace, text without "backup", or a control file alone sends
    // nothing; the control file still sets its attribute. The mounted-full bit is set only when
    // the open mode is exactly "MOUNTED". Level 2 or the logs phase give nothing.
    struct Case {
        const char* script;
        const char* openMode;
        int level;
        unsigned long long jobMode;
        unsigned long long attrib;
        bool mountedFull;
        std::vector<std::string> calls;
    } cases[] = {
        {"backup database include current controlfile",
         "READ WRITE",
         1,
         C::eJmBackup | C::eJmDataPhase,
         OraAgentBase20::c_attribDataBackup,
         false,
         {"setBkpAttributes(0x1000)", "updateInfo(false)"}},
        {"BACKUP DATABASE;",
         "READ WRITE",
         1,
         C::eJmBackup | C::eJmDataPhase,
         OraAgentBase20::c_attribDataBackup,
         false,
         {"setBkpAttributes(0x1000)", "updateInfo(false)"}},
        {"run { backup\tdatafile\n3; }",
         "READ WRITE",
         1,
         C::eJmBackup | C::eJmDataPhase,
         OraAgentBase20::c_attribDataBackup,
         false,
         {"setBkpAttributes(0x1000)", "updateInfo(false)"}},
        {"BACKUP TABLESPACE;", "READ WRITE", 1, C::eJmBackup | C::eJmDataPhase, 0, false, {}},
        {"database files", "READ WRITE", 1, C::eJmBackup | C::eJmDataPhase, 0, false, {}},
        {"backup current controlfile for standby",
         "READ WRITE",
         1,
         C::eJmBackup | C::eJmDataPhase,
         OraAgentBase20::c_attribControlFile,
         false,
         {}},
        {"backup database plus archivelog",
         "MOUNTED",
         1,
         C::eJmBackup | C::eJmDataPhase,
         OraAgentBase20::c_attribDataBackup,
         true,
         {"setBkpAttributes(0x1000)", "updateInfo(false)"}},
        {"backup database plus archivelog",
         "mounted",
         1,
         C::eJmBackup | C::eJmDataPhase,
         OraAgentBase20::c_attribDataBackup,
         false,
         {"setBkpAttributes(0x1000)", "updateInfo(false)"}},
        {"backup database", "MOUNTED", 2, C::eJmBackup | C::eJmDataPhase, 0, false, {}},
        {"backup database plus archivelog", "MOUNTED", 1, C::eJmBackup | C::eJmLogsPhase, 0, false, {}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.script);
        // Each case starts from an empty simulation and a fresh agent, so marks and attributes
        // cannot carry over between cases.
        Sim().Reset();
        ProgressAgent one;
        GiveContext(one, c.jobMode);
        Ctx(one).SetVHName("vh.example.com");
        Ctx(one).AllocateOracleProp();
        Ctx(one).GetOracleProp()->m_oraMode = c.openMode;
        Ctx(one).SetBkpLevel(c.level);
        ASSERT_EQ(one.JobObjectInitialize(0), 0);
        m_seen = Sim().Calls().size();
        one.m_rmanScript = c.script;
        one.SetFullOfflineBackup();
        EXPECT_EQ(one.m_backupAttrib, c.attrib);
        // Whether SetFullOfflineBackup added the mounted-full bit to the context's job mode.
        EXPECT_EQ((Ctx(one).GetJobMode() & C::eJmMountedFull) != 0, c.mountedFull);
        EXPECT_EQ(NewCalls(), c.calls);
    }
}

TEST_F(ProgressTest, CompletionOfEachKindOfJob)
{
    struct Case {
        const char* name;
        unsigned long long jobMode;
        KYAppType appType;
        eRunStatus status;
        int level;
        unsigned long long attrib;
        KYJobStatus jobStatus;
        KYJobStatusFor statusFor;
        // Built from the completion time, because the reference time sent is the virtual clock's
        // seconds at completion.
        std::function<std::vector<std::string>(long long now)> calls;
        // Expected runs of the post-backup step: once for each job-manager backup here except the
        // failed phase, and never for the command-line, command-id or restore runs.
        int postBrowseCalls;
    } cases[] = {
        {"data backup", C::eJmBackup | C::eJmDataPhase, 22, eRunStatusJobManager, 1, 0, JMSUCCESS, JMSTATUS_FOR_JOB,
         [](long long now) {
             return std::vector<std::string>{"setReferenceTime(" + std::to_string(now) + ")", "updateInfo(false)",
                                             "complete(1, 2, 0, 0)"};
         },
         1},
        {"offline full data backup with attributes", C::eJmBackup | C::eJmDataPhase | C::eJmOffline, 80,
         eRunStatusJobManager, 1, OraAgentBase20::c_attribDataBackup, static_cast<KYJobStatus>(14), JMSTATUS_FOR_PHASE,
         [](long long now) {
             // The offline level-1 data backup with the data attribute converts its level to 1024
             // and sends the attributes before the update.
             return std::vector<std::string>{"setReferenceTime(" + std::to_string(now) + ")", "changeBkpLevelTo(1024)",
                                             "setBkpAttributes(0x1000)", "updateInfo(false)", "complete(14, 1, 0, 0)"};
         },
         1},
        {"mounted full from the command-line tool",
         C::eJmBackup | C::eJmDataPhase | C::eJmMountedFull | C::eJmCommandTool, 61, eRunStatusCommandLine, 1, 0,
         static_cast<KYJobStatus>(3), JMSTATUS_FOR_JOB,
         [](long long now) {
             return std::vector<std::string>{"setReferenceTime(" + std::to_string(now) + ")", "changeBkpLevelTo(1024)",
                                             "updateInfo(false)", "complete(3, 2, 0, 0)"};
         },
         0},
        {"table-browse backup", C::eJmBackup | C::eJmDataPhase | C::eJmTableBrowse, 22, eRunStatusJobManager, 2, 0,
         JMSUCCESS, JMSTATUS_FOR_JOB,
         [](long long now) {
             // A table-browse backup sends the reference time inside concatPhaseParams with " -r
             // ", not through setReferenceTime.
             return std::vector<std::string>{"concatPhaseParams( -r " + std::to_string(now) + " , 3)",
                                             "updateInfo(false)", "complete(1, 2, 0, 0)"};
         },
         1},
        {"snap to tape keeps its attributes", C::eJmBackup | C::eJmLogsPhase | C::eJmSnapToTape, 22,
         eRunStatusJobManager, 1, OraAgentBase20::c_attribDataBackup, JMSUCCESS, JMSTATUS_FOR_JOB,
         [](long long) { return std::vector<std::string>{"complete(1, 2, 0, 0)"}; }, 1},
        {"logs backup", C::eJmBackup | C::eJmLogsPhase, 22, eRunStatusJobManager, 1, 0, JMSUCCESS, JMSTATUS_FOR_PHASE,
         [](long long) { return std::vector<std::string>{"complete(1, 1, 0, 0)"}; }, 1},
        {"failed backup phase", C::eJmBackup | C::eJmDataPhase, 22, eRunStatusJobManager, 1,
         OraAgentBase20::c_attribDataBackup, JMFAILURE, JMSTATUS_FOR_PHASE,
         [](long long) { return std::vector<std::string>{"complete(2, 1, 0, 0)"}; }, 0},
        {"sap command-id backup", C::eJmBackup | C::eJmLogsPhase, KY_APPTYPE_SAP_ORACLE, eRunStatusCommandId, 1, 0,
         JMSUCCESS, JMSTATUS_FOR_JOB,
         [](long long) {
             // The SAP command-id run reports progress 100 instead of a reference time and an
             // update.
             return std::vector<std::string>{"updateJobProgress(100)", "complete(1, 2, 0, 0)"};
         },
         0},
        {"restore", C::eJmRestore, 22, eRunStatusJobManager, 0, 0, JMSUCCESS, JMSTATUS_FOR_JOB,
         [](long long) {
             // A restore completes with the file total from m_filesReported, set to 4 below, and
             // its completion takes six arguments.
             return std::vector<std::string>{"setTotFiles2Add(4)", "updateInfo(false)",
                                             "complete(1, 0, false, 2, 0, 0)"};
         },
         0},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        Sim().Reset();
        KyVirtualClock::Enable(c_startMs);
        ProgressAgent one;
        GiveContext(one, c.jobMode, c.appType);
        Ctx(one).SetRunStatus(c.status);
        Ctx(one).SetVHName("vh.example.com");
        Ctx(one).SetBkpLevel(c.level);
        ASSERT_EQ(one.JobObjectInitialize(0), 0);
        m_seen = Sim().Calls().size();
        one.m_backupAttrib = c.attrib;
        // Gives the restore case a file total to hand over as setTotFiles2Add(4).
        one.m_filesReported = 4;
        ASSERT_EQ(one.NotifyVarnhubJobComplete(c.jobStatus, c.statusFor, 0), 0);
        // The clock is enabled but never advanced in this loop, so the completion time is
        // c_startMs / 1000.
        EXPECT_EQ(NewCalls(), c.calls(c_startMs / 1000));
        EXPECT_EQ(one.postBrowseCalls, c.postBrowseCalls);
    }
}

// A SAP HANA data backup below SPS10 takes reference time 0, and a whole
// failed job-manager job sends that time before its final status.
TEST_F(ProgressTest, SapHanaReferenceTimeFollowsTheSupportPackageStack)
{
    // The SPS version passed to SetSPSVersion: 99 is the last value below SPS10, and 100 is SPS10
    // itself.
    const int lastBelowSps10 = 99;
    const int sps10 = 100;
    const std::string now = std::to_string(c_startMs / 1000);
    // clang-format off
    struct Case {
        const char* name;
        int sps;
        eRunStatus runStatus;
        KYJobStatus jobStatus;
        KYJobStatusFor statusFor;
        std::vector<std::string> calls;
    } cases[] = {
        {"success below SPS10", lastBelowSps10, eRunStatusJobManager, JMSUCCESS, JMSTATUS_FOR_JOB,
         {"setReferenceTime(0)", "updateInfo(false)", "complete(1, 2, 0, 0)"}},
        {"success at SPS10", sps10, eRunStatusJobManager, JMSUCCESS, JMSTATUS_FOR_JOB,
         {"setReferenceTime(" + now + ")", "updateInfo(false)", "complete(1, 2, 0, 0)"}},
        {"failed job below SPS10", lastBelowSps10, eRunStatusJobManager, JMFAILURE, JMSTATUS_FOR_JOB,
         {"setReferenceTime(0)", "updateInfo(false)", "complete(2, 2, 0, 0)"}},
        {"failed job at SPS10", sps10, eRunStatusJobManager, JMFAILURE, JMSTATUS_FOR_JOB,
         {"complete(2, 2, 0, 0)"}},
        {"failed phase below SPS10", lastBelowSps10, eRunStatusJobManager, JMFAILURE, JMSTATUS_FOR_PHASE,
         {"complete(2, 1, 0, 0)"}},
        {"command-line run below SPS10", lastBelowSps10, eRunStatusCommandLine, JMSUCCESS, JMSTATUS_FOR_JOB,
         {"setReferenceTime(" + now + ")", "updateInfo(false)", "complete(1, 2, 0, 0)"}},
    };
    // clang-format on
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        Sim().Reset();
        KyVirtualClock::Enable(c_startMs);
        ProgressAgent one;
        // The SAP HANA context is built through its own setters, with the same job, subclient,
        // mode and host as the other cases plus the SPS version under test.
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
        m_seen = Sim().Calls().size();
        ASSERT_EQ(one.NotifyVarnhubJobComplete(c.jobStatus, c.statusFor, 0), 0);
        EXPECT_EQ(NewCalls(), c.calls);
        // None of these SAP HANA completions runs the Oracle post-backup step.
        EXPECT_EQ(one.postBrowseCalls, 0);
    }
}

TEST_F(ProgressTest, PreviewCompletesWithoutReport)
{
    // A preview returns 0 from completion, yet makes no job-client call and runs no post-backup
    // step.
    Start(C::eJmBackup | C::eJmDataPhase | C::eJmPreview);
    EXPECT_EQ(agent.NotifyVarnhubJobComplete(JMSUCCESS, JMSTATUS_FOR_JOB, 0), 0);
    EXPECT_TRUE(NewCalls().empty());
    EXPECT_EQ(agent.postBrowseCalls, 0);
}

TEST_F(ProgressTest, FailedPhaseFailsTheJobWhenNotToBeRetried)
{
    // With this registry value a failed phase is completed as a failed job: the logs backup and
    // the discovery send a second argument of 2, while the restore keeps 1 in that place.
    RegistryStore::Write("OracleAgent", "DoNotRetryBackup", "1");
    struct Case {
        unsigned long long jobMode;
        const char* complete;
    } cases[] = {
        {C::eJmBackup | C::eJmLogsPhase, "complete(2, 2, 0, 0)"},
        {C::eJmDiscover, "complete(2, 2, 0, 0)"},
        {C::eJmRestore, "complete(2, 0, false, 1, 0, 0)"},
    };
    for (const auto& c : cases) {
        Sim().Reset();
        ProgressAgent one;
        GiveContext(one, c.jobMode);
        Ctx(one).SetVHName("vh.example.com");
        ASSERT_EQ(one.JobObjectInitialize(0), 0);
        m_seen = Sim().Calls().size();
        ASSERT_EQ(one.NotifyVarnhubJobComplete(JMFAILURE, JMSTATUS_FOR_PHASE, 0), 0);
        EXPECT_EQ(NewCalls(), std::vector<std::string>{c.complete});
    }
}

TEST_F(ProgressTest, RefusalsEndTheCompletion)
{
    struct Case {
        sim::CallName fault;
        unsigned long long jobMode;
        const char* firstErr;
        bool completed;
    } cases[] = {
        {sim::call::KYBkpJobClient::setReferenceTime, C::eJmBackup | C::eJmDataPhase,
         "m_jobObject->setReferenceTime(1700000000)) failed.", false},
        {sim::call::KYBkpJobClient::concatPhaseParams, C::eJmBackup | C::eJmDataPhase | C::eJmTableBrowse,
         "m_jobObject->concatPhaseParams( -r 1700000000 )) failed.", false},
        {sim::call::KYBkpJobClient::updateInfo, C::eJmBackup | C::eJmDataPhase, "m_jobObject->updateInfo() failed.",
         false},
        {sim::call::KYBkpJobClient::complete, C::eJmBackup | C::eJmDataPhase,
         "jobObject.complete(JMSUCCESS,JOB) failed.", true},
        {sim::call::KYRstJobClient::complete, C::eJmRestore, "jobObject.complete(JMSUCCESS) failed.", true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.fault.str());
        Sim().Reset();
        KyVirtualClock::Enable(c_startMs);
        ProgressAgent one;
        GiveContext(one, c.jobMode);
        Ctx(one).SetVHName("vh.example.com");
        ASSERT_EQ(one.JobObjectInitialize(0), 0);
        // The job object's own set-up may use the call once before.
        const size_t before = Sim().Count(c.fault);
        Sim().Fail(c.fault, static_cast<int>(before) + 1);
        EXPECT_EQ(one.NotifyVarnhubJobComplete(JMSUCCESS, JMSTATUS_FOR_JOB, 0), -1);
        // Exactly one more call proves that a refusal is not retried.
        EXPECT_EQ(Sim().Count(c.fault), before + 1);
        EXPECT_STREQ(one.m_firstErr, c.firstErr);
        // complete is counted on both clients; it is called only in the cases where complete
        // itself was refused.
        const bool completed =
            Sim().Count(sim::call::KYBkpJobClient::complete) + Sim().Count(sim::call::KYRstJobClient::complete) > 0;
        EXPECT_EQ(completed, c.completed);
    }
}

TEST_F(ProgressTest, FailingPostBackupInformationEndsTheCompletion)
{
    // A job that reports success must have reported what it backed up.
    Start(C::eJmBackup | C::eJmDataPhase);
    // A failing post-backup step ends the completion with -1 before complete, so a successful job
    // is never completed without its post-backup report.
    agent.postBrowseResult = -1;
    EXPECT_EQ(agent.NotifyVarnhubJobComplete(JMSUCCESS, JMSTATUS_FOR_JOB, 0), -1);
    EXPECT_TRUE(Sim().HasLog("Post Backup browse received errors"));
    EXPECT_EQ(Sim().Count(sim::call::KYBkpJobClient::complete), 0u);
    EXPECT_STREQ(agent.m_firstErr, "Post Backup browse received errors.");
}

TEST_F(ProgressTest, DocumentumSubclientWithSaOrFtiTakesNoReferenceTime)
{
    // With backupSA set on a Documentum subclient, the offline full backup still converts its
    // level to 1024 and updates. It sends no reference time, and the post-backup step still runs
    // once.
    Subclient().appType = KY_APPTYPE_DOCUMENTUM;
    Subclient().Set("backupSA", "1");
    Start(C::eJmBackup | C::eJmDataPhase | C::eJmOffline, KY_APPTYPE_DOCUMENTUM);
    Ctx(agent).SetBkpLevel(KYBKPLEVEL_FULL);
    ASSERT_EQ(agent.NotifyVarnhubJobComplete(JMSUCCESS, JMSTATUS_FOR_JOB, 0), 0);
    EXPECT_EQ(NewCalls(),
              (std::vector<std::string>{"changeBkpLevelTo(1024)", "updateInfo(false)", "complete(1, 2, 0, 0)"}));
    EXPECT_EQ(agent.postBrowseCalls, 1);
}

TEST_F(ProgressTest, UnreadDocumentumSettingsEndTheCompletion)
{
    // A reference time would stand for a backup of SA or FTI, which takes none.
    for (const sim::CallName* read :
         {&sim::call::ApplicationId::getSubclient, &sim::call::DocumentumSubclient::getBackupSA,
          &sim::call::DocumentumSubclient::getBackupFTI}) {
        SCOPED_TRACE(read->str());
        Sim().Reset();
        // SeedBase restores the fixture's data after Reset has cleared it, and each case then
        // fails a different one of the three reads on its first use.
        SeedBase();
        Subclient().appType = KY_APPTYPE_DOCUMENTUM;
        Subclient().Set("backupSA", "1");
        TestAgent one;
        GiveContext(one, C::eJmBackup | C::eJmDataPhase, KY_APPTYPE_DOCUMENTUM);
        Ctx(one).SetVHName("vh.example.com");
        ASSERT_EQ(one.JobObjectInitialize(0), 0);
        Sim().Fail(*read, 1);
        EXPECT_EQ(one.NotifyVarnhubJobComplete(JMSUCCESS, JMSTATUS_FOR_JOB, 0), -1);
        EXPECT_STREQ(one.m_firstErr, "Query of the Documentum subclient's SA and FTI settings failed.");
        // Neither a reference time nor a final status goes out when the SA or FTI settings cannot
        // be read.
        EXPECT_EQ(Sim().Count(sim::call::KYBkpJobClient::setReferenceTime), 0u);
        EXPECT_EQ(Sim().Count(sim::call::KYBkpJobClient::complete), 0u);
        // Confirms that the armed read really failed, so the error comes from that read and not
        // from another one.
        ExpectArmedFaultsFired();
    }
}

}  // namespace
