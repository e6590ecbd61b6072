#include <sys/stat.h>

#include <cstdio>
#include <fstream>
#include <string>

#include "agent/AgentTestSupport.h"
#include "appmgr/KYAppType.h"
#include "common/OracleProp_t.h"
#include "sim/CallNames.h"
#include "sim/SimArchiveManager.h"
#include "support/FaultSweep.h"

namespace {

typedef OraBaseContext C;

const KYAppType c_appTypeSapForOracle = KY_APPTYPE_SAP_ORACLE;
const long c_sapInstanceId = 9;

// Each platform call of the agent's naming, restart, channel and SAP flows
// made to fail in turn.
class AgentEnvSweepTest : public AgentFixture {
protected:
    void SetUp() override
    {
        AgentFixture::SetUp();
        setenv("ORA_LOCK_DIR", (TempDir() + "/locks").c_str(), 1);
        ::mkdir((TempDir() + "/temp").c_str(), 0700);
    }
    void TearDown() override
    {
        unsetenv("ORA_LOCK_DIR");
        AgentFixture::TearDown();
    }
    void Records()
    {
        sim::AppMgr().AddClient(c_clientId, "cl1", "cl1.example.com");
        sim::AppMgr().AddInstance(c_instanceId, c_clientId, KY_APPTYPE_ORACLE, "orcl");
        sim::AppMgr().AddSubclient(c_subclientId, c_instanceId).Set("subclientName", "nightly");
        sim::AppMgr().SetFendralNumber(1, 0xAB);
    }
};

TEST_F(AgentEnvSweepTest, RmanTag)
{
    FaultSweep sweep([&] { Records(); },
                     [&] {
                         TestAgent agent;
                         GiveContext(agent, C::eJmBackup | C::eJmDataPhase);
                         std::string tag = "%FD%_%SC%_%JOB%_%PHASE%_long_enough_to_be_cut_here";
                         agent.ParseRmanTagFormat(tag, 0);
                         return SweepOutcome::Success(tag);
                     });
    sweep.TolerateLoss(call::KYFendral::getFendralNumber, "an unknown Fendral stands as 0 in the tag");
    sweep.TolerateLoss(call::ApplicationId::getSubclient, "without a subclient its token stays in the tag");
    sweep.TolerateLoss(call::Subclient::getSubclientName, "a name that cannot be read stands empty");
    sweep.Tolerate(call::EvEvent::MajorEvent, "the over-long tag is cut whether or not its event goes out");
    sweep.Run();
}

TEST_F(AgentEnvSweepTest, RestartAndChannelNumber)
{
    FaultSweep sweep(
        [&] {
            Records();
            sim::ArchiveManager().AddFile(11, c_jobId, 1, "piece_a");
            std::remove((TempDir() + "/temp/ky_channel_info1234").c_str());
        },
        [&] {
            TestAgent agent;
            GiveContext(agent, C::eJmBackup | C::eJmDataPhase);
            if (agent.GetLastArchFileNameOfJob() != 0)
                return SweepOutcome::Failure(agent.m_firstErr);
            const int first = agent.GetIncrementalChannelNumber();
            const int second = agent.GetIncrementalChannelNumber();
            return SweepOutcome::Success(Ctx(agent).GetLastArchFileName() + " " + std::to_string(first) + " " +
                                         std::to_string(second));
        });
    sweep.TolerateLoss(call::KyNamedSemaphore::lock, "a channel that cannot take the lock runs as channel 1");
    sweep.Tolerate(call::KyNamedSemaphore::unlock, "the lock goes with the semaphore object whatever unlock says");
    sweep.Run();
}

TEST_F(AgentEnvSweepTest, SapJobDetection)
{
    const std::string home = TempDir() + "/sapdata";
    ::mkdir(home.c_str(), 0700);
    ::mkdir((home + "/sapbackup").c_str(), 0700);
    std::ofstream(home + "/sapbackup/.lock.brb") << "";
    FaultSweep sweep(
        [&] {
            Records();
            sim::AppMgr()
                .AddInstance(c_sapInstanceId, c_clientId, c_appTypeSapForOracle, "PRD")
                .Set("sapDataHome", home);
        },
        [&] {
            TestAgent agent;
            GiveContext(agent, C::eJmBackup | C::eJmDataPhase, c_appTypeSapForOracle);
            const int sap = agent.isSAPOracleThirdPartyJob(c_sapInstanceId);
            return sap < 0 ? SweepOutcome::Failure() : SweepOutcome::Success(std::to_string(sap));
        });
    sweep.Run();
}

}  // namespace
