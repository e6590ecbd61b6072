// Each platform call of either agent's RMAN tag naming, restart point and
// channel numbering made to fail in turn.
#include <sys/stat.h>

#include <cstdio>
#include <cstdlib>
#include <string>

#include "appmgr/KYAppType.h"
#include "sim/CallNames.h"
#include "sim/SimArchiveManager.h"
#include "tests/agentshared/BothAgents.h"
#include "tests/support/FaultSweep.h"

namespace {

namespace call = sim::call;

// Puts each agent kind's way of describing the job and reading back its restart point behind one
// interface.
template <class Kind>
struct NamingSweepOf;

// The newer agent: the job and its restart point live in the context.
template <>
struct NamingSweepOf<NewerAgent> {
    static void DescribeJob(TestAgent& agent, EvEvent& event)
    {
        auto* ctx = new TestContext();
        // A backup in its data phase; the older agent's `m_dataBackup` stands for the same phase.
        ctxtest::DescribeJob(*ctx, event, C::eJmBackup | C::eJmDataPhase);
        agent.m_context.reset(ctx);
    }
    static std::string LastArchiveFile(const TestAgent& agent) { return agent.m_context->GetLastArchFileName(); }
};

// The older agent: the job and its restart point live in its own members.
template <>
struct NamingSweepOf<OlderAgent> {
    static void DescribeJob(TestLegacyAgent& agent, EvEvent& event)
    {
        agent.SetEvent(&event);
        agent.m_initArgs.jobId = ctxtest::c_jobId;
        agent.m_initArgs.fdId = 1;
        agent.m_initArgs.appId = ctxtest::c_subclientId;
        agent.m_initArgs.appType = KY_APPTYPE_ORACLE;
        agent.m_initArgs.instanceId = ctxtest::c_instanceId;
        agent.m_dataBackup = true;
    }
    static std::string LastArchiveFile(const TestLegacyAgent& agent)
    {
        // A missing restart point is shown as "(null)", so the outcome text can still be compared.
        return agent.m_lastArchFName ? agent.m_lastArchFName : "(null)";
    }
};

template <class Kind>
class NamingSweepTest : public BothAgentsFixture<Kind> {
protected:
    void SetUp() override
    {
        BothAgentsFixture<Kind>::SetUp();
        // The lock directory is pointed into the test's temporary directory, overwriting any
        // inherited value. The "temp" directory is created for the channel-number file.
        setenv("ORA_LOCK_DIR", (this->TempDir() + "/locks").c_str(), 1);
        ::mkdir((this->TempDir() + "/temp").c_str(), 0700);
    }
    void TearDown() override
    {
        // Unset before the base TearDown, so no later test inherits this lock directory.
        unsetenv("ORA_LOCK_DIR");
        BothAgentsFixture<Kind>::TearDown();
    }
};

TYPED_TEST_SUITE(NamingSweepTest, BothAgents, AgentKindName);

TYPED_TEST(NamingSweepTest, TagRestartAndChannels)
{
    using Of = NamingSweepOf<TypeParam>;
    // The first lambda seeds the records before each run and the second runs the flow. The outcome
    // of each run, with one platform call failing, is judged against the tolerances declared
    // below.
    FaultSweep sweep(
        [&] {
            this->SeedBase();
            this->Subclient().Set("subclientName", "nightly");
            sim::AppMgr().SetFendralNumber(1, 0xAB);
            sim::ArchiveManager().AddFile(11, ctxtest::c_jobId, 1, "piece_a");
            // Removing the channel file makes every run number its channels from the same state.
            std::remove((this->TempDir() + "/temp/ky_channel_info1234").c_str());
        },
        [&] {
            typename TypeParam::Agent agent;
            Of::DescribeJob(agent, this->event);
            // The tokens are replaced by job values, and the tag is long enough to be cut.
            std::string tag = "%FD%_%SC%_%JOB%_%PHASE%_long_enough_to_be_cut_here";
            agent.ParseRmanTagFormat(tag, 0);
            if (agent.GetLastArchFileNameOfJob() != 0)
                return SweepOutcome::Failure(agent.m_firstErr);
            // Two calls in a row; both numbers go into the outcome, so a change in numbering
            // shows.
            const int first = agent.GetIncrementalChannelNumber();
            const int second = agent.GetIncrementalChannelNumber();
            return SweepOutcome::Success(tag + " " + Of::LastArchiveFile(agent) + " " + std::to_string(first) + " " +
                                         std::to_string(second));
        });
    // Each tolerance names a failing call and the reason the resulting behaviour is accepted.
    sweep.TolerateLoss(call::KYFendral::getFendralNumber, "an unknown Fendral stands as 0 in the tag");
    sweep.TolerateLoss(call::ApplicationId::getSubclient, "without a subclient its token stays in the tag");
    sweep.TolerateLoss(call::Subclient::getSubclientName, "a name that cannot be read stands empty");
    sweep.Tolerate(call::EvEvent::MajorEvent, "the over-long tag is cut whether or not its event goes out");
    sweep.TolerateLoss(call::KyNamedSemaphore::lock, "a channel that cannot take the lock runs as channel 1");
    sweep.Tolerate(call::KyNamedSemaphore::unlock, "the lock goes with the semaphore object whatever unlock says");
    sweep.Run();
}

}  // namespace
