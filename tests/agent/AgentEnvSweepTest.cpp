#include <sys/stat.h>

#include <fstream>
#include <string>

#include "appmgr/KYAppType.h"
#include "sim/CallNames.h"
#include "tests/agent/AgentTestSupport.h"
#include "tests/support/FaultSweep.h"

namespace {

typedef OraBaseContext C;

const KYAppType c_brToolsAppType = KY_APPTYPE_SAP_ORACLE;
const long c_brToolsInstanceId = 9;

// Each platform call of the newer agent's test for a BR*Tools job made to
// fail in turn: the older agent has no such test. The naming, restart and
// channel flows both agents share are swept over both.
class AgentEnvSweepTest : public AgentFixture {};

TEST_F(AgentEnvSweepTest, SapJobDetection)
{
    const std::string home = TempDir() + "/sapdata";
    ::mkdir(home.c_str(), 0700);
    ::mkdir((home + "/sapbackup").c_str(), 0700);
    std::ofstream(home + "/sapbackup/.lock.brb") << "";
    FaultSweep sweep(
        [&] {
            SeedBase();
            sim::AppMgr()
                .AddInstance(c_brToolsInstanceId, c_clientId, c_brToolsAppType, "PRD")
                .Set("sapDataHome", home);
        },
        [&] {
            TestAgent agent;
            GiveContext(agent, C::eJmBackup | C::eJmDataPhase, c_brToolsAppType);
            const int sap = agent.isSAPOracleThirdPartyJob(c_brToolsInstanceId);
            return sap < 0 ? SweepOutcome::Failure() : SweepOutcome::Success(std::to_string(sap));
        });
    sweep.Run();
}

}  // namespace
