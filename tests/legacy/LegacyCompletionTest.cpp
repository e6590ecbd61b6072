/*
 * Tests the older agent's job object, first error and completion report against a simulation that
 * records every call made to the job clients. The fixture's Start helper fixes the virtual clock,
 * opens the job object for a role and then calls SkipCalls before each test's own steps.
 * PendingReasons reads raised reasons back out of the recorded calls, and NextJobCallsAre compares
 * only job-client calls, in order. Most tests walk a table of cases and reset the simulation for
 * each one.
 */
#include <functional>
#include <string>
#include <vector>

#include "agentshared/FirstError.h"
#include "agentshared/JobReports.h"
#include "appmgr/KYAppType.h"
#include "context/OraBaseContext.h"
#include "job/OraJobObject.h"
#include "jobmgr/KYBkpJobClient.h"
#include "registry/standin/RegistryStore.h"
#include "sim/Simulation.h"
#include "tests/legacy/LegacyTestSupport.h"
#include "util/standin/KyVirtualClock.h"

// The older agent's job object, first error and completion, driven by its own
// members. The progress pace, failed phases and refusals both agents share
// are in agentshared/ProgressTest.
namespace {

// Role values from the agent base, set into m_backup by the tests so the case tables stay short.
const uint32_t c_roleBackup = OraAgentBase::c_roleBackup;
const uint32_t c_roleRestore = OraAgentBase::c_roleRestore;
const uint32_t c_roleCrossCheck = OraAgentBase::c_roleCrossCheck;
const uint32_t c_roleDiscovery = OraAgentBase::c_roleDiscovery;
// 1 << 20 = 1048576 bytes; Start puts it in m_totalBytesDiff.
const long long c_mb = 1LL << 20;
// Start runs the virtual clock from this instant in milliseconds.
const int64_t c_startMs = 1700000000000LL;
// The same instant in seconds (1700000000000 / 1000), as a string, which is what setReferenceTime
// and the " -r " phase text are expected to carry.
const std::string c_now = "1700000000";
// The offline job-mode bit; the setups OR it with 1 into m_initArgs.jobMode.
const unsigned long long c_jobModeOffline = OraBaseContext::eJmOffline;
// Attribute words expected in m_backupAttrib and in setBkpAttributes, which shows them in hex.
const unsigned long long c_dataWord = JobReports::c_attribDataBackup;
const unsigned long long c_controlFile = JobReports::c_attribControlFile;
// The level as the job client records it.
const int c_selectiveOfflineFull = KYBKPLEVEL_SEL_OFFLINE_FULL;
// Call-name prefixes of the three job-client classes, so NextJobCallsAre ignores every other
// recorded call.
const sim::CallFilter c_jobClient{"KYBkpJobClient::", "KYRstJobClient::", "KYJobClient::"};
namespace Bkp = call::KYBkpJobClient;
namespace Rst = call::KYRstJobClient;
namespace Job = call::KYJobClient;

// Adds to LegacyFixture, which supplies the event and Sim(), helpers that open an agent and read
// back what it sent.
class LegacyCompletionTest : public LegacyFixture {
protected:
    // An agent of the role, its job object opened.
    void Start(TestLegacyAgent& one, uint32_t role)
    {
        // The clock must start at c_startMs, or reference times would not match c_now.
        KyVirtualClock::Enable(c_startMs);
        one.SetEvent(&event);
        one.m_backup = role;
        // The job id and server name show up in the expected init call strings and in the log
        // text.
        one.m_initArgs.jobId = 1234;
        std::strcpy(one.m_initArgs.serverName, "vh.example.com");
        std::strcpy(one.m_jmToken, "tok-123");
        one.m_secondsToWait = 30;
        one.m_totalBytesDiff = c_mb;
        // Start is only for roles whose job object opens with 0, so it is never used for a
        // cross-check run.
        ASSERT_EQ(one.JobObjectInitialize(0), 0);
        // What opening the job object sent is left out, so each test compares only the calls that
        // follow.
        SkipCalls();
    }
    // The pending reasons raised since the start of the test: "id: text".
    std::vector<std::string> PendingReasons()
    {
        // Scans every call since the last Reset, taking both pending-cause variants, with the
        // first argument as the id and the last as the text.
        std::vector<std::string> out;
        for (const auto& call : Sim().Calls())
            if (call.name == Job::setPendingCause || call.name == Job::setPendingCauseAndEvent)
                out.push_back(call.args.front() + ": " + call.args.back());
        return out;
    }
    // The job-client calls since the last look are exactly `expected`, in order.
    ::testing::AssertionResult NextJobCallsAre(const std::vector<sim::ExpectedCall>& expected)
    {
        // Compares only the calls that match c_jobClient.
        return NextCallsAre(c_jobClient, expected);
    }
};

TEST_F(LegacyCompletionTest, JobObjectOfEachRole)
{
    struct Case {
        uint32_t role;
        int answer;
        const char* init;  // the job client's session, none without one
    } cases[] = {
        {0, 0, "KYBkpJobClient::init(vh.example.com, 1234, 1, 7, false)"},
        {c_roleBackup, 0, "KYBkpJobClient::init(vh.example.com, 1234, 1, 7, false)"},
        {c_roleDiscovery, 0, "KYBkpJobClient::init(vh.example.com, 1234, 1, 7, false)"},
        {c_roleRestore, 0, "KYRstJobClient::init(vh.example.com, 1234, 7, false)"},
        // A cross-check run has no job client; its job object is held all the same.
        {c_roleCrossCheck, -1, nullptr},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.role);
        // Each case starts from an empty call and log record, so the init calls of one role cannot
        // leak into the next.
        Sim().Reset();
        TestLegacyAgent one;
        one.SetEvent(&event);
        one.m_backup = c.role;
        one.m_initArgs.jobId = 1234;
        std::strcpy(one.m_initArgs.serverName, "vh.example.com");
        std::strcpy(one.m_jmToken, "tok-123");
        // The 7 passed here comes back as the last number before false in each expected init
        // string.
        EXPECT_EQ(one.JobObjectInitialize(7), c.answer);
        // Even the cross-check run, which answers -1, keeps a job object.
        ASSERT_NE(one.m_jobObject, nullptr);
        EXPECT_TRUE(Sim().HasLog("[1234] getting the new m_jobObject for Varnhub=<vh.example.com>"));
        std::vector<std::string> inits;
        for (const auto& call : Sim().Calls())
            if (call.name.find("::init") != std::string::npos)
                inits.push_back(call.ToString());
        // A role either makes exactly one init call or none at all.
        EXPECT_EQ(inits, c.init ? std::vector<std::string>{c.init} : std::vector<std::string>{});
        // Its failures leave no first error and no text of their own.
        EXPECT_STREQ(one.m_firstErr, "");
        EXPECT_FALSE(Sim().HasLog("new OraJobObject created"));
        // GetJobObject gives an object only where a job client was opened, unlike m_jobObject,
        // which is set for every role.
        EXPECT_EQ(one.GetJobObject() != nullptr, c.init != nullptr);
    }
}

TEST_F(LegacyCompletionTest, RefusedSessionFailsTheJobObject)
{
    // Start is not used here, because Start asserts that the job object opens with 0.
    Sim().Fail(sim::call::KYBkpJobClient::init);
    TestLegacyAgent one;
    one.SetEvent(&event);
    one.m_backup = c_roleBackup;
    EXPECT_EQ(one.JobObjectInitialize(0), -1);
    EXPECT_STREQ(one.m_firstErr, "");
}

TEST_F(LegacyCompletionTest, SecondFirstErrorIsSilent)
{
    TestLegacyAgent one;
    Start(one, c_roleBackup);
    // Both calls return -1, and the stored text gets a full stop added: "first 1" becomes "first
    // 1.".
    EXPECT_EQ(one.SetFirstErr("t", true, "first %d", 1), -1);
    EXPECT_EQ(one.SetFirstErr("t", true, "second %d", 2), -1);
    EXPECT_STREQ(one.m_firstErr, "first 1.");
    // The second call writes no log either.
    EXPECT_FALSE(Sim().HasLog("First error is already set to [first 1.]"));
    // Only the first error raises a pending reason.
    EXPECT_EQ(PendingReasons(), (std::vector<std::string>{"0x13000537: first 1."}));

    const std::string message(1500, 'm');
    TestLegacyAgent other;
    // This agent is never started and has no job object, yet its long text is still stored and
    // cut.
    other.SetEvent(&event);
    other.SetFirstErr("t", false, "%s", message.c_str());
    // Cut to 1021 characters, the cut mark included.
    EXPECT_EQ(std::string(other.m_firstErr), std::string(1017, 'm') + "\\....");
}

TEST_F(LegacyCompletionTest, SapHanaFirstErrorGoesOutAsItsEvent)
{
    TestLegacyAgent one;
    // The app type is set before Start, so the job object is opened as a SAP HANA one.
    one.m_initArgs.appType = KY_APPTYPE_SAP_HANA;
    Start(one, c_roleBackup);
    one.SetFirstErr("t", true, "no log area");
    EXPECT_EQ(PendingReasons(),
              (std::vector<std::string>{sim::Hex(FirstError::c_hanaFirstErrEvent) + ": no log area."}));
}

// The level that counts is the "-bal" one; the "-t" level does not make a full.
TEST_F(LegacyCompletionTest, OfflineFullFromTheScriptTakesTheBalLevel)
{
    // One run of SetFullOfflineBackup: the inputs, then the attribute and full-offline flag it is
    // expected to leave.
    struct Case {
        const char* script;
        const char* openMode;
        int balLevel;
        int backupLevel;
        bool dataBackup;
        unsigned long long attrib;
        bool fullOffline;
    } cases[] = {
        {"backup database include current controlfile", "READ WRITE", KYBKPLEVEL_FULL, KYBKPLEVEL_NONE, true,
         c_dataWord, false},
        {"BACKUP DATABASE;", "READ WRITE", KYBKPLEVEL_FULL, KYBKPLEVEL_NONE, true, c_dataWord, false},
        {"backup current controlfile for standby", "READ WRITE", KYBKPLEVEL_FULL, KYBKPLEVEL_NONE, true, c_controlFile,
         false},
        {"backup database plus archivelog", "MOUNTED", KYBKPLEVEL_FULL, KYBKPLEVEL_NONE, true, c_dataWord, true},
        {"backup database plus archivelog", "mounted", KYBKPLEVEL_FULL, KYBKPLEVEL_NONE, true, c_dataWord, false},
        {"backup database plus archivelog", "MOUNTED", KYBKPLEVEL_NONE, KYBKPLEVEL_FULL, true, 0, false},
        {"backup database plus archivelog", "MOUNTED", KYBKPLEVEL_FULL, KYBKPLEVEL_FULL, false, 0, false},
    };
    // Only the fourth case, with upper-case "MOUNTED", a full -bal level and a data backup, sets
    // m_fullOfflineBackup. With "mounted" in lower case, a -t level only, or no data backup, it
    // stays false. Without a data backup or a -bal full, the attribute stays 0.
    for (const auto& c : cases) {
        SCOPED_TRACE(c.script);
        Sim().Reset();
        TestLegacyAgent one;
        // These fields are set before Start, which leaves them alone.
        one.m_initArgs.level = c.balLevel;
        one.m_backupLevel = c.backupLevel;
        one.m_dataBackup = c.dataBackup;
        one.m_logsBackup = !c.dataBackup;
        std::strcpy(one.m_oraMode, c.openMode);
        Start(one, c_roleBackup);
        // The script is set after Start and read by SetFullOfflineBackup.
        one.m_rmanScript = c.script;
        one.SetFullOfflineBackup();
        EXPECT_EQ(one.m_backupAttrib, c.attrib);
        EXPECT_EQ(one.m_fullOfflineBackup, c.fullOffline);
        // Nothing goes out before completion.
        EXPECT_TRUE(NextJobCallsAre({}));
    }
    // Only the last case runs with m_dataBackup false, so this log line comes from it.
    EXPECT_TRUE(Sim().HasLog("m_oraMode=[MOUNTED] m_initArgs.level=1 m_backup=1 m_dataBackup=0."));
    EXPECT_TRUE(Sim().HasLog("m_fullOfflineBackup=0."));
}

TEST_F(LegacyCompletionTest, CompletionOfEachKindOfRun)
{
    using Setup = std::function<void(TestLegacyAgent&)>;
    const Setup dataBackup = [](TestLegacyAgent& a) { a.m_dataBackup = true; };
    const Setup offlineFullByBal = [](TestLegacyAgent& a) {
        a.m_dataBackup = true;
        a.m_initArgs.jobMode = c_jobModeOffline | 1;
        a.m_initArgs.level = KYBKPLEVEL_FULL;
        // The attribute is set here in advance; the expected setBkpAttributes call sends it on.
        a.m_backupAttrib = c_dataWord;
    };
    const Setup offlineByTLevel = [](TestLegacyAgent& a) {
        a.m_dataBackup = true;
        a.m_initArgs.jobMode = c_jobModeOffline | 1;
        // Only the -t level is full, so no changeBkpLevelTo is expected for this run.
        a.m_backupLevel = KYBKPLEVEL_FULL;
    };
    const Setup mountedFullOfTool = [](TestLegacyAgent& a) {
        a.m_dataBackup = true;
        a.m_fullOfflineBackup = true;
        a.m_isVexCmdOracleJob = true;
        a.m_initArgs.level = KYBKPLEVEL_FULL;
    };
    const Setup mountedFull = [](TestLegacyAgent& a) {
        a.m_dataBackup = true;
        a.m_fullOfflineBackup = true;
        a.m_initArgs.level = KYBKPLEVEL_FULL;
    };
    const Setup tableBrowseSnap = [](TestLegacyAgent& a) {
        a.m_dataBackup = true;
        a.m_tableBrowse = true;
        a.m_snap = true;
    };
    const Setup snapToTape = [](TestLegacyAgent& a) {
        a.m_snapToTape = true;
        a.m_backupAttrib = c_dataWord;
    };
    const Setup logsBackup = [](TestLegacyAgent& a) { a.m_logsBackup = true; };
    const Setup sapOracleCommandId = [](TestLegacyAgent& a) {
        a.m_runStatus = 3;
        a.m_initArgs.appType = KY_APPTYPE_SAP_ORACLE;
    };
    const Setup sapHanaData = [](TestLegacyAgent& a) {
        a.m_dataBackup = true;
        a.m_runStatus = 1;
        a.m_initArgs.appType = KY_APPTYPE_SAP_HANA;
    };
    // The count comes back as the setTotFiles2Add argument.
    const Setup fourFilesRestored = [](TestLegacyAgent& a) { a.m_filesReported = 4; };

    // In the expected complete calls the status goes out as its number (1, 3 or 14), and the
    // status-for value goes out as 1 for a phase and 2 for the job.
    struct Case {
        const char* name;
        uint32_t role;
        Setup set;
        KYJobStatus status;
        KYJobStatusFor statusFor;
        std::vector<sim::ExpectedCall> calls;
    } cases[] = {
        // clang-format off
        // {name,                                             role,           setup,              status,                        status for,
        //  the job-client calls}
        {"data backup",                                       c_roleBackup,   dataBackup,         JMSUCCESS,                     JMSTATUS_FOR_JOB,
         {{Bkp::setReferenceTime, c_now}, {Bkp::updateInfo, false}, {Bkp::complete, 1, 2, 0, 0}}},
        {"offline full by the -bal level, with attributes",   c_roleBackup,   offlineFullByBal,   JobReports::c_statusLikeSuccess14, JMSTATUS_FOR_PHASE,
         {{Bkp::setReferenceTime, c_now}, {Bkp::changeBkpLevelTo, c_selectiveOfflineFull}, {Bkp::setBkpAttributes, sim::Hex(JobReports::c_attribDataBackup)}, {Bkp::updateInfo, false}, {Bkp::complete, 14, 1, 0, 0}}},
        {"offline with the -t level only keeps its level",    c_roleBackup,   offlineByTLevel,    JMSUCCESS,                     JMSTATUS_FOR_JOB,
         {{Bkp::setReferenceTime, c_now}, {Bkp::updateInfo, false}, {Bkp::complete, 1, 2, 0, 0}}},
        {"mounted full of the command-line tool",             c_roleBackup,   mountedFullOfTool,  JobReports::c_statusLikeSuccess3, JMSTATUS_FOR_JOB,
         {{Bkp::setReferenceTime, c_now}, {Bkp::changeBkpLevelTo, c_selectiveOfflineFull}, {Bkp::updateInfo, false}, {Bkp::complete, 3, 2, 0, 0}}},
        {"mounted full outside the tool",                     c_roleBackup,   mountedFull,        JMSUCCESS,                     JMSTATUS_FOR_JOB,
         {{Bkp::setReferenceTime, c_now}, {Bkp::updateInfo, false}, {Bkp::complete, 1, 2, 0, 0}}},
        // No snapshot test: a table-browse snapshot backup also takes the phase text.
        {"table-browse snapshot backup",                      c_roleBackup,   tableBrowseSnap,    JMSUCCESS,                     JMSTATUS_FOR_JOB,
         {{Bkp::concatPhaseParams, " -r " + c_now + " ", 3}, {Bkp::updateInfo, false}, {Bkp::complete, 1, 2, 0, 0}}},
        {"snap to tape keeps its attributes",                 c_roleBackup,   snapToTape,         JMSUCCESS,                     JMSTATUS_FOR_JOB,
         {{Bkp::complete, 1, 2, 0, 0}}},
        {"logs backup",                                       c_roleBackup,   logsBackup,         JMSUCCESS,                     JMSTATUS_FOR_PHASE,
         {{Bkp::complete, 1, 1, 0, 0}}},
        {"SAP for Oracle command-id backup",                  c_roleBackup,   sapOracleCommandId, JMSUCCESS,                     JMSTATUS_FOR_JOB,
         {{Job::updateJobProgress, 100}, {Bkp::complete, 1, 2, 0, 0}}},
        {"SAP HANA data backup takes the current time",       c_roleBackup,   sapHanaData,        JMSUCCESS,                     JMSTATUS_FOR_JOB,
         {{Bkp::setReferenceTime, c_now}, {Bkp::updateInfo, false}, {Bkp::complete, 1, 2, 0, 0}}},
        {"restore",                                           c_roleRestore,  fourFilesRestored,  JMSUCCESS,                     JMSTATUS_FOR_JOB,
         {{Rst::setTotFiles2Add, 4}, {Rst::updateInfo, false}, {Rst::complete, 1, 0, false, 2, 0, 0}}},
        // clang-format on
    };
    // How the calls differ: snap to tape sends no reference time, the table-browse snapshot passes
    // it in the phase text instead, and the SAP for Oracle command-id run sets progress to 100 in
    // place of updateInfo.
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        Sim().Reset();
        TestLegacyAgent one;
        c.set(one);
        Start(one, c.role);
        // Every case completes with 0.
        ASSERT_EQ(one.NotifyVarnhubJobComplete(c.status, c.statusFor), 0);
        EXPECT_TRUE(NextJobCallsAre(c.calls));
        // No run here is expected to skip the reference time.
        EXPECT_FALSE(Sim().HasLog("will not set ref time"));
        // The app type is read back from the agent after the setup has set it.
        if (one.m_initArgs.appType == KY_APPTYPE_SAP_ORACLE) {
            EXPECT_TRUE(Sim().HasLog("SAP third-party backup is complete. Job progress bar is set to 100%"));
        }
    }
}

// Unlike the newer agent, the older one fails the whole job for a failed
// restore phase where backups are not to be retried.
TEST_F(LegacyCompletionTest, FailedRestorePhaseFailsTheJobWhenNotToBeRetried)
{
    // Written before Start, so the restore agent reads the setting when it completes.
    RegistryStore::Write("OracleAgent", "DoNotRetryBackup", "1");
    TestLegacyAgent one;
    Start(one, c_roleRestore);
    // Sent for a phase, the failure still goes out with the job's status-for value, 2, as in the
    // successful restore case.
    ASSERT_EQ(one.NotifyVarnhubJobComplete(JMFAILURE, JMSTATUS_FOR_PHASE), 0);
    EXPECT_TRUE(NextJobCallsAre({{Rst::complete, 2, 0, false, 2, 0, 0}}));
}

}  // namespace
