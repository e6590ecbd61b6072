#include <filesystem>
#include <sstream>

#include "agent/AgentTestSupport.h"
#include "appmgr/KYAppType.h"
#include "appmgr/OracleRacInstanceInfo.h"
#include "common/TaskOptionIds.h"
#include "sim/SimJobManager.h"
#include "support/FaultSweep.h"
#include "util/standin/KyVirtualClock.h"

// Every platform call that the agent itself makes in a job made to fail in
// turn: start-up with the context factory, then the job's reports from the job
// object to completion.
namespace {

typedef OraBaseContext C;
namespace call = sim::call;

const char* const c_vhName = "vh.example.com";

class AgentSweepTest : public AgentFixture {
protected:
    // The records and local configuration a job starts from.
    void Seed()
    {
        std::error_code ignored;
        std::filesystem::remove_all(RegistryRoot(), ignored);
        RegistryStore::Write("Base", "sClientName", "cl1");
        RegistryStore::Write("Base", "sVarnhubHostName", c_vhName);
        sim::AppMgr().AddClient(c_clientId, "cl1", "cl1.example.com");
        sim::AppMgr().AddInstance(c_instanceId, c_clientId, KY_APPTYPE_ORACLE, "orcl");
        sim::AppMgr().AddSubclient(c_subclientId, c_instanceId);
    }

    // Start-up of a job-manager backup: the factory finds the subclient's
    // instance, options are parsed, names completed; the context loads nothing.
    SweepOutcome StartUp()
    {
        TestAgent agent;
        Words words{"agent", "BACKUP", "-a", "1:5", "-j", "1234", "-data", "-mhn", "cl1"};
        if (agent.Initialize1(words.argc(), words.argv(), nullptr, "oraagent", 1, eContextInitBasic, nullptr, false, 0,
                              0) != 0)
            return SweepOutcome::Failure(agent.m_firstErr);
        const OraBaseContext& ctx = *agent.m_context;
        std::ostringstream state;
        state << std::hex << "mode=" << ctx.GetJobMode() << std::dec << " type=" << ctx.GetAppType()
              << " instance=" << ctx.GetInstanceId() << " host=" << ctx.GetClientHostName()
              << " ctrl=" << ctx.GetCtrlClientName() << " vh=" << ctx.GetVHName() << " first=" << agent.m_firstErr;
        return SweepOutcome::Success(state.str());
    }

    // A job's reports: job object, progress of three files, attributes from the
    // script, completion.
    SweepOutcome Reports(unsigned long long jobMode)
    {
        KyVirtualClock::Enable();
        TestAgent agent;
        GiveContext(agent, jobMode);
        Ctx(agent).SetVHName(c_vhName);
        Ctx(agent).SetBkpLevel(KYBKPLEVEL_FULL);
        std::string text;
        if (agent.JobObjectInitialize(0, &text) != 0)
            return SweepOutcome::Failure(text);
        agent.m_secondsToWait = 30;
        for (int file = 1; file <= 3; ++file) {
            KyVirtualClock::AdvanceMs(20000);
            agent.m_filesDone = file;
            agent.m_bytesDone = file * 1000;
            if (agent.NotifyVarnhubJobContinue() != 0)
                return SweepOutcome::Failure(agent.m_firstErr);
        }
        agent.m_rmanScript = "backup database plus archivelog";
        if (jobMode & C::eJmBackup)
            agent.SetFullOfflineBackup();
        if (agent.NotifyVarnhubJobComplete(JMSUCCESS, JMSTATUS_FOR_JOB, 0) != 0)
            return SweepOutcome::Failure(agent.m_firstErr);
        agent.Finalize(false);
        std::ostringstream state;
        state << "files=" << agent.m_filesReported << " bytes=" << agent.m_bytesReported << std::hex
              << " attrib=" << agent.m_backupAttrib << std::dec << " first=" << agent.m_firstErr;
        return SweepOutcome::Success(state.str());
    }
};

TEST_F(AgentSweepTest, StartUp)
{
    FaultSweep sweep([this] { Seed(); }, [this] { return StartUp(); });
    sweep.Tolerate(call::GetHostName, "the client record names the same host");
    sweep.Tolerate(call::ConvertCtrlClientToMangledName, "the stand-in answers the name whatever the fault");
    sweep.Run();
}

// The factory's restore-task way: a table restore from a RAC source whose
// node stands on the destination client, so the RAC client is the control
// host. Every read it makes decides the context it gives.
TEST_F(AgentSweepTest, RestoreTaskContext)
{
    const long long restoreJob = 1002;
    const int64_t tableRestoreFlag = 4;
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

TEST_F(AgentSweepTest, BackupReports)
{
    FaultSweep sweep([this] { Seed(); }, [this] { return Reports(C::eJmBackup | C::eJmDataPhase); });
    sweep.TolerateUnanswered({call::KYBkpJobClient::addFilesXferred, call::KYBkpJobClient::setBkpAttributes,
                              call::KYBkpJobClient::terminateAllSessions});
    // The attributes found in the script go out again, and are checked, at completion.
    sweep.Tolerate(call::KYBkpJobClient::updateInfo, "the attributes' own update is not checked", 4);
    // A failure on the way is raised as the pending reason, and a refused
    // pending reason is only logged.
    sweep.Tolerate(call::KYJobClient::setPendingCause, "a refused pending reason is only logged");
    sweep.Run();
}

TEST_F(AgentSweepTest, RestoreReports)
{
    FaultSweep sweep([this] { Seed(); }, [this] { return Reports(C::eJmRestore); });
    sweep.TolerateUnanswered({call::KYRstJobClient::setNumSuccessful2Add, call::KYRstJobClient::setUncompBytes2Add,
                              call::KYRstJobClient::setTotFiles2Add, call::KYRstJobClient::terminateAllSessions});
    sweep.Run();
}

}  // namespace
