// Progress and completion reports through the job object: both agents pace
// their progress alike, fail a phase alike, and end a completion the job
// client refused with the same first error.
#include <cstring>
#include <string>
#include <vector>

#include "registry/standin/RegistryStore.h"
#include "tests/agentshared/BothAgents.h"
#include "util/standin/KyVirtualClock.h"

namespace {

namespace Bkp = call::KYBkpJobClient;
namespace Rst = call::KYRstJobClient;

const long long c_mb = 1LL << 20;
// Seconds handed to the agent as m_secondsToWait; the restore steps at 43, 73 and 74 check where
// this interval ends and restarts.
const int c_interval = 30;
// Virtual clock start in milliseconds; the refusal texts expect 1700000000 as the reference time,
// which is this value divided by 1000.
const int64_t c_startMs = 1700000000000LL;
// NextJobCallsAre compares only calls whose names begin with one of these prefixes, so other
// simulated calls made during a step are ignored.
const sim::CallFilter c_jobClient{"KYBkpJobClient::", "KYRstJobClient::", "KYJobClient::"};

// The runs both agents make.
enum class Run { Backup, DataBackup, LogsBackup, TableBrowse, Discovery, Restore };

// Describes a run to an agent of the kind, its job object not yet opened.
template <class Kind>
struct ProgressOf;

// The newer agent is told by its context; its post-backup information is
// taken as given.
template <>
struct ProgressOf<NewerAgent> {
    class Agent : public TestAgent {
    public:
        int DoPostBackupBrowse() override { return 0; }
    };
    // Builds a fresh context for the run and hands it to agent.m_context through reset, which
    // takes ownership of the raw pointer made here.
    static void Describe(Agent& agent, EvEvent& event, Run run)
    {
        auto* context = new TestContext();
        ctxtest::DescribeJob(*context, event, JobMode(run));
        context->SetRunStatus(eRunStatusJobManager);
        context->SetVHName("vh.example.com");
        context->AllocateOracleProp();
        agent.m_context.reset(context);
    }
    // The newer agent's completion takes a third argument, passed as 0, which the older agent's
    // call does not have.
    static int Complete(Agent& agent, KYJobStatus status, KYJobStatusFor statusFor)
    {
        return agent.NotifyVarnhubJobComplete(status, statusFor, 0);
    }

private:
    // Maps a run to mode bits: a table browse is also a data-phase backup (backup | data | table
    // browse). This matches the older agent, which sets m_dataBackup for TableBrowse. The return
    // after the switch covers values outside the enum.
    static unsigned long long JobMode(Run run)
    {
        switch (run) {
        case Run::Backup:
            return C::eJmBackup;
        case Run::DataBackup:
            return C::eJmBackup | C::eJmDataPhase;
        case Run::LogsBackup:
            return C::eJmBackup | C::eJmLogsPhase;
        case Run::TableBrowse:
            return C::eJmBackup | C::eJmDataPhase | C::eJmTableBrowse;
        case Run::Discovery:
            return C::eJmDiscover;
        case Run::Restore:
            return C::eJmRestore;
        }
        return 0;
    }
};

// The older agent is told by its role and phase members.
template <>
struct ProgressOf<OlderAgent> {
    using Agent = TestLegacyAgent;
    static void Describe(Agent& agent, EvEvent& event, Run run)
    {
        agent.SetEvent(&event);
        // Restore and Discovery get their own roles; all four backup runs, table browse included,
        // share the backup role.
        agent.m_backup = run == Run::Restore     ? OraAgentBase::c_roleRestore
                         : run == Run::Discovery ? OraAgentBase::c_roleDiscovery
                                                 : OraAgentBase::c_roleBackup;
        agent.m_dataBackup = run == Run::DataBackup || run == Run::TableBrowse;
        agent.m_tableBrowse = run == Run::TableBrowse;
        agent.m_logsBackup = run == Run::LogsBackup;
        agent.m_initArgs.jobId = ctxtest::c_jobId;
        // Uses the same server name as the newer agent's context, so both kinds address the same
        // host in the simulator.
        std::strcpy(agent.m_initArgs.serverName, "vh.example.com");
        std::strcpy(agent.m_jmToken, "tok-123");
    }
    static int Complete(Agent& agent, KYJobStatus status, KYJobStatusFor statusFor)
    {
        return agent.NotifyVarnhubJobComplete(status, statusFor);
    }
};

template <class Kind>
class ProgressTest : public BothAgentsFixture<Kind> {
protected:
    using Of = ProgressOf<Kind>;
    using Agent = typename Of::Agent;

    // An agent of the run, its job object opened at the start time.
    void Start(Agent& one, Run run)
    {
        // The clock is fixed before the job object opens, so its start time is always c_startMs.
        // Each step's offset is measured from it, and the clock restarts for every case.
        KyVirtualClock::Enable(c_startMs);
        Of::Describe(one, this->event, run);
        // The interval and the byte step are set before JobObjectInitialize, so the job object
        // opens with them in place.
        one.m_secondsToWait = c_interval;
        one.m_totalBytesDiff = c_mb;
        // A failed ASSERT here only returns from Start; the calling test goes on with a job object
        // that is not open.
        ASSERT_EQ(one.JobObjectInitialize(0), 0);
        // Drops the calls the job object's set-up made, so the next NextJobCallsAre sees only what
        // the step under test caused.
        this->SkipCalls();
    }
    // The job-client calls since the last look are exactly `expected`, in order.
    ::testing::AssertionResult NextJobCallsAre(const std::vector<sim::ExpectedCall>& expected)
    {
        return this->NextCallsAre(c_jobClient, expected);
    }
};

TYPED_TEST_SUITE(ProgressTest, BothAgents, AgentKindName);

TYPED_TEST(ProgressTest, ProgressIsPacedByTheIntervalAndTheByteStep)
{
    // One call of NotifyVarnhubJobContinue: files and bytes are running totals, not increments,
    // and calls are the job-client calls expected in order.
    struct Step {
        long long at;  // seconds since the job started
        long long files;
        long long bytes;
        std::vector<sim::ExpectedCall> calls;
    };
    struct Case {
        const char* name;
        Run run;
        std::vector<Step> steps;
        // Totals the agent records as handed over. In the backup case the bytes stay 0 even though
        // 40 MB were done.
        long long filesReported;
        long long bytesReported;
    } cases[] = {
        // clang-format off
        {"restore", Run::Restore,
         {{0,   0, 0,             {}},
          {10,  2, 5,             {{Rst::setNumSuccessful2Add, 2}, {Rst::setUncompBytes2Add, 5}, {Rst::updateInfo, false}}},
          {12,  3, 5,             {{Rst::setNumSuccessful2Add, 1}, {Rst::updateInfo, false}}},
          {13,  3, 5 + c_mb,      {}},
          {14,  3, 5 + c_mb + 1,  {{Rst::setUncompBytes2Add, c_mb + 1}}},
          // The interval ran out: it restarts, though nothing is due.
          {43,  3, 5 + c_mb + 1,  {}},
          {60,  3, 6 + 3 * c_mb,  {{Rst::setUncompBytes2Add, 2 * c_mb}}},
          // Exactly the interval after its start is not yet past it.
          {73,  3, 7 + 5 * c_mb,  {{Rst::setUncompBytes2Add, 2 * c_mb + 1}}},
          {74,  3, 8 + 7 * c_mb,  {{Rst::setUncompBytes2Add, 2 * c_mb + 1}, {Rst::updateInfo, false}}}},
         3, 8 + 7 * c_mb},
        {"restore, an interval restarted later", Run::Restore,
         {{0,   0, 0,             {}},
          {10,  2, 5,             {{Rst::setNumSuccessful2Add, 2}, {Rst::setUncompBytes2Add, 5}, {Rst::updateInfo, false}}},
          {13,  2, 5 + c_mb,      {}},
          {14,  2, 6 + c_mb,      {{Rst::setUncompBytes2Add, c_mb + 1}}},
          {50,  2, 6 + c_mb,      {}},
          {60,  2, 7 + 3 * c_mb,  {{Rst::setUncompBytes2Add, 2 * c_mb + 1}}},
          // Exactly the interval after its start (at 50) is not yet past it.
          {80,  2, 8 + 5 * c_mb,  {{Rst::setUncompBytes2Add, 2 * c_mb + 1}}},
          {81,  2, 9 + 7 * c_mb,  {{Rst::setUncompBytes2Add, 2 * c_mb + 1}, {Rst::updateInfo, false}}}},
         2, 9 + 7 * c_mb},
        // A backup hands files over, never bytes; nor does a discovery.
        {"backup", Run::DataBackup,
         {{0,   0, 10 * c_mb,     {}},
          {100, 0, 20 * c_mb,     {}},
          {101, 1, 30 * c_mb,     {{Bkp::addFilesXferred, 1}, {Bkp::updateInfo, false}}},
          {102, 4, 40 * c_mb,     {{Bkp::addFilesXferred, 3}, {Bkp::updateInfo, false}}}},
         4, 0},
        {"discovery", Run::Discovery,
         {{0,   0, 10 * c_mb,     {}},
          {100, 0, 20 * c_mb,     {}}},
         0, 0},
        // clang-format on
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // The simulator is reset and a new agent built for each case, so no call or count carries
        // over from the previous case.
        this->Sim().Reset();
        typename TestFixture::Agent one;
        this->Start(one, c.run);
        long long elapsed = 0;
        for (const auto& step : c.steps) {
            SCOPED_TRACE(step.at);
            // Advances only by the gap since the previous step; for example, going from 10 to 12
            // advances 2000 ms.
            KyVirtualClock::AdvanceMs((step.at - elapsed) * 1000);
            elapsed = step.at;
            one.m_filesDone = step.files;
            one.m_bytesDone = step.bytes;
            // Continue returns 0 whether or not anything was due, so the expected calls are the
            // only sign of pacing.
            ASSERT_EQ(one.NotifyVarnhubJobContinue(), 0);
            EXPECT_TRUE(this->NextJobCallsAre(step.calls));
        }
        // For the first restore case the byte adds sum to 5 + (c_mb + 1) + 2c_mb + (2c_mb + 1) +
        // (2c_mb + 1) = 7c_mb + 8, and the file adds to 2 + 1 = 3.
        EXPECT_EQ(one.m_filesReported, c.filesReported);
        EXPECT_EQ(one.m_bytesReported, c.bytesReported);
    }
}

// One finished file makes an update due. With updateInfo refused, continue returns -1 and keeps
// the refusal's text as the first error.
TYPED_TEST(ProgressTest, RefusedUpdateIsTheFirstError)
{
    typename TestFixture::Agent one;
    this->Start(one, Run::Backup);
    this->Sim().Fail(sim::call::KYBkpJobClient::updateInfo);
    one.m_filesDone = 1;
    EXPECT_EQ(one.NotifyVarnhubJobContinue(), -1);
    EXPECT_STREQ(one.m_firstErr, "m_jobObject->updateInfo() failed.");
}

// The job object is never opened here: continue reports nothing, and completion returns 0 without
// calling complete.
TYPED_TEST(ProgressTest, NoJobObjectNoProgress)
{
    using Of = typename TestFixture::Of;
    typename TestFixture::Agent none;
    Of::Describe(none, this->event, Run::Backup);
    none.m_filesDone = 5;
    EXPECT_EQ(none.NotifyVarnhubJobContinue(), 0);
    EXPECT_EQ(none.m_filesReported, 0);
    EXPECT_EQ(Of::Complete(none, JMSUCCESS, JMSTATUS_FOR_JOB), 0);
    EXPECT_EQ(this->Sim().Count(sim::call::KYBkpJobClient::complete), 0u);
}

// A failed backup phase is retried unless the agent's section says not to;
// then it fails the whole job. A failed restore phase is retried by default.
TYPED_TEST(ProgressTest, FailedPhaseFailsTheJobWhenNotToBeRetried)
{
    // Each case gives the single complete call expected. For backup-side runs the retry and
    // no-retry rows differ only in its third argument (1 against 2); the restore call has a
    // different argument list.
    struct Case {
        Run run;
        bool doNotRetry;
        sim::ExpectedCall complete;
    } cases[] = {
        {Run::Backup, false, {Bkp::complete, 2, 1, 0, 0}},
        {Run::LogsBackup, false, {Bkp::complete, 2, 1, 0, 0}},
        {Run::Discovery, false, {Bkp::complete, 2, 1, 0, 0}},
        {Run::Restore, false, {Rst::complete, 2, 0, false, 1, 0, 0}},
        {Run::Backup, true, {Bkp::complete, 2, 2, 0, 0}},
        {Run::LogsBackup, true, {Bkp::complete, 2, 2, 0, 0}},
        {Run::Discovery, true, {Bkp::complete, 2, 2, 0, 0}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::to_string(static_cast<int>(c.run)) + (c.doNotRetry ? ", not to be retried" : ""));
        this->Sim().Reset();
        // Each case writes or removes the setting itself, so a value from one case does not carry
        // over to the next.
        if (c.doNotRetry)
            RegistryStore::Write("OracleAgent", "DoNotRetryBackup", "1");
        else
            RegistryStore::Delete("OracleAgent", "DoNotRetryBackup");
        typename TestFixture::Agent one;
        this->Start(one, c.run);
        // Completion returns 0 even for a failed phase; the complete call alone shows how the
        // failure was passed on.
        ASSERT_EQ(TestFixture::Of::Complete(one, JMFAILURE, JMSTATUS_FOR_PHASE), 0);
        EXPECT_TRUE(this->NextJobCallsAre({c.complete}));
    }
}

TYPED_TEST(ProgressTest, RefusalsEndTheCompletion)
{
    struct Case {
        sim::CallName fault;
        Run run;
        const char* firstErr;
        bool completed;
    } cases[] = {
        {Bkp::setReferenceTime, Run::DataBackup, "m_jobObject->setReferenceTime(1700000000)) failed.", false},
        {Bkp::concatPhaseParams, Run::TableBrowse, "m_jobObject->concatPhaseParams( -r 1700000000 )) failed.", false},
        {Bkp::updateInfo, Run::DataBackup, "m_jobObject->updateInfo() failed.", false},
        {Bkp::complete, Run::Backup, "jobObject.complete(JMSUCCESS,JOB) failed.", true},
        {Bkp::complete, Run::DataBackup, "jobObject.complete(JMSUCCESS,JOB) failed.", true},
        {Rst::complete, Run::Restore, "jobObject.complete(JMSUCCESS) failed.", true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.fault.str() + ", run " + std::to_string(static_cast<int>(c.run)));
        this->Sim().Reset();
        typename TestFixture::Agent one;
        this->Start(one, c.run);
        // The job object's own set-up may use the call once before.
        const size_t before = this->Sim().Count(c.fault);
        this->Sim().Fail(c.fault, static_cast<int>(before) + 1);
        EXPECT_EQ(TestFixture::Of::Complete(one, JMSUCCESS, JMSTATUS_FOR_JOB), -1);
        // Exactly one more use: the completion stops at the refusal and does not call again.
        EXPECT_EQ(this->Sim().Count(c.fault), before + 1);
        EXPECT_STREQ(one.m_firstErr, c.firstErr);
        // Both clients' complete calls are summed because the run decides which one is used.
        // Refusals before complete stop the completion before complete is reached, so the count is
        // 0.
        const size_t completes = this->Sim().Count(Bkp::complete) + this->Sim().Count(Rst::complete);
        EXPECT_EQ(completes, c.completed ? 1u : 0u);
    }
}

}  // namespace
