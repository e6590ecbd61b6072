#include <filesystem>
#include <sstream>

#include "appmgr/KYAppType.h"
#include "appmgr/OracleRacInstanceInfo.h"
#include "common/TaskOptionIds.h"
#include "sim/SimJobManager.h"
#include "tests/agent/AgentTestSupport.h"
#include "tests/support/FaultSweep.h"

// The context factory's restore-task way, which only the newer agent has,
// made to fail at each platform call in turn; the flows both agents share are
// swept over both.
namespace {

namespace call = sim::call;

const char* const c_sweepVhName = "vh.example.com";

class AgentSweepTest : public AgentFixture {
protected:
    // The records and local configuration a job starts from.
    void Seed()
    {
        std::error_code ignored;
        std::filesystem::remove_all(RegistryRoot(), ignored);
        RegistryStore::Write("Base", "sClientName", "cl1");
        RegistryStore::Write("Base", "sVarnhubHostName", c_sweepVhName);
        sim::AppMgr().AddClient(c_clientId, "cl1", "cl1.example.com");
        sim::AppMgr().AddInstance(c_instanceId, c_clientId, KY_APPTYPE_ORACLE, "orcl");
        sim::AppMgr().AddSubclient(c_subclientId, c_instanceId);
    }
};

// The factory's restore-task way: a table restore from a RAC source whose
// node stands on the destination client, so the RAC client is the control
// host. Every read it makes decides the context it gives.
TEST_F(AgentSweepTest, RestoreTaskContext)
{
    const long long restoreJob = 1002;
    const int64_t tableRestoreFlag = taskopt::tablerestore::c_bitTableRestore;
    FaultSweep sweep(
        [&] {
            Seed();
            sim::AppMgr().FindClient(c_clientId)->rac = true;
            OracleRacInstanceInfo node;
            node.m_clientId = c_clientId;
            sim::AppMgr().FindInstance(c_instanceId)->AddRacNode(node);
            sim::JobManager()
                .SetId(restoreJob, "srcAppType", KY_APPTYPE_ORACLE_RAC)
                .SetId(restoreJob, "destClientId", c_clientId)
                .SetId(restoreJob, "srcClientId", c_clientId)
                .SetId(restoreJob, "srcInstanceId", c_instanceId)
                .SetOption(restoreJob, taskopt::tablerestore::c_optTableRestoreFlags, tableRestoreFlag);
        },
        [&] {
            EvEvent event;
            Words words{"agent", "RESTORE", "1002", "-p", "2"};
            const boost::shared_ptr<OraBaseContext> ctx =
                OraAgentBase20::CreateContext(words.argc(), words.argv(), 0, "oraagent", &event, eContextInitFull);
            if (!ctx)
                return SweepOutcome::Failure();
            std::ostringstream state;
            state << std::hex << "mode=" << ctx->GetJobMode() << std::dec << " type=" << ctx->GetAppType()
                  << " task=" << (ctx->GetRstTask() != nullptr);
            return SweepOutcome::Success(state.str());
        });
    sweep.Tolerate(call::EvRstTask::EvRstTask, "making the task object answers nothing; its reads are swept");
    sweep.Run();
}

}  // namespace
