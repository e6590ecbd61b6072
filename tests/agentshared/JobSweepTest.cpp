// Every platform call that either agent itself makes in a job made to fail in
// turn: start-up, the job's reports from the job object to completion, and
// the Varnhub connection.
#include <cstring>
#include <filesystem>
#include <sstream>
#include <string>

#include "appmgr/KYAppType.h"
#include "net/KysOraMessages.h"
#include "registry/standin/RegistryStore.h"
#include "sim/SimAppManager.h"
#include "tests/agentshared/BothAgents.h"
#include "tests/support/FaultSweep.h"
#include "util/standin/KyVirtualClock.h"

namespace {

namespace call = sim::call;

// The Varnhub server name: Seed writes it as the registry's "sVarnhubHostName", and each kind's
// DescribeJob names it as the job's server, so the registry and the job agree on one server.
const char* const c_vhName = "vh.example.com";
// Used only by the older agent's DescribeJob; the newer agent's start-up gets the same job number
// from the words "-j 1234".
const long long c_jobId = 1234;

// Only declared, so a Kind with no specialization below fails to compile; each specialization
// gives the steps JobSweepTest runs without knowing which agent it holds.
template <class Kind>
struct JobSweepOf;

// The newer agent: the context factory finds the subclient's instance at
// start-up, and the job lives in the context.
template <>
struct JobSweepOf<NewerAgent> {
    static void Records()
    {
        // Adds an Oracle instance named "orcl" under the client that Seed adds, then a subclient
        // under that instance, so the context factory can find the subclient's instance at
        // start-up.
        sim::AppMgr().AddInstance(ctxtest::c_instanceId, ctxtest::c_clientId, KY_APPTYPE_ORACLE, "orcl");
        sim::AppMgr().AddSubclient(ctxtest::c_subclientId, ctxtest::c_instanceId);
    }
    // A job-manager backup: options are parsed, names completed; the context
    // loads nothing.
    static SweepOutcome StartUp()
    {
        TestAgent agent;
        // Unlike the older agent's line, this one also carries "-mhn cl1".
        Words words{"agent", "BACKUP", "-a", "1:5", "-j", "1234", "-data", "-mhn", "cl1"};
        // A nonzero return ends the run as a failure that carries the agent's first error, so a
        // fault and the error it raised are seen together.
        if (agent.Initialize1(words.argc(), words.argv(), nullptr, "oraagent", 1, eContextInitBasic, nullptr, false, 0,
                              0) != 0)
            return SweepOutcome::Failure(agent.m_firstErr);
        const OraBaseContext& ctx = *agent.m_context;
        // The outcome's text lists each setting start-up made; the job mode prints in hex, and
        // std::dec sets decimal again so the numbers after it are not printed in hex too.
        std::ostringstream state;
        state << std::hex << "mode=" << ctx.GetJobMode() << std::dec << " type=" << ctx.GetAppType()
              << " instance=" << ctx.GetInstanceId() << " host=" << ctx.GetClientHostName()
              << " ctrl=" << ctx.GetCtrlClientName() << " vh=" << ctx.GetVHName() << " first=" << agent.m_firstErr;
        return SweepOutcome::Success(state.str());
    }
    static void TolerateStartUp(FaultSweep& sweep)
    {
        sweep.Tolerate(call::ConvertCtrlClientToMangledName, "the stand-in answers the name whatever the fault");
    }
    // A full backup's data phase, or a restore, on the Varnhub server.
    static void DescribeJob(TestAgent& agent, EvEvent& event, bool backup)
    {
        // The new context belongs to the agent once the reset at the end replaces its old one;
        // nothing else keeps the pointer.
        auto* ctx = new TestContext();
        // Restore unless it is a backup, which is then the backup mode with the data phase bit
        // added.
        unsigned long long mode = C::eJmRestore;
        if (backup)
            mode = C::eJmBackup | C::eJmDataPhase;
        ctxtest::DescribeJob(*ctx, event, mode);
        ctx->SetVHName(c_vhName);
        ctx->SetBkpLevel(KYBKPLEVEL_FULL);
        agent.m_context.reset(ctx);
    }
    static SweepOutcome JobObject(TestAgent& agent)
    {
        std::string text;
        // On failure, JobObjectInitialize's text becomes the failure's text; a success carries no
        // text.
        return agent.JobObjectInitialize(0, &text) == 0 ? SweepOutcome::Success("") : SweepOutcome::Failure(text);
    }
    static int Complete(TestAgent& agent) { return agent.NotifyVarnhubJobComplete(JMSUCCESS, JMSTATUS_FOR_JOB, 0); }
    static void TolerateBackupReports(FaultSweep& sweep)
    {
        // The attributes found in the script go out again, and are checked, at completion.
        sweep.Tolerate(call::KYBkpJobClient::updateInfo, "the attributes' own update is not checked", 4);
    }
};

// The older agent: the job lives in its own members.
template <>
struct JobSweepOf<OlderAgent> {
    // The older agent's start-up looks up no instance records, so Seed's client record is all it
    // needs.
    static void Records() {}
    static SweepOutcome StartUp()
    {
        TestLegacyAgent agent;
        Words words{"agent", "BACKUP", "-a", "1:5", "-j", "1234", "-data"};
        if (agent.Initialize1(words.argc(), words.argv(), nullptr, "oraagent", 1, nullptr, false, 0, 0) != 0)
            return SweepOutcome::Failure(agent.m_firstErr);
        std::ostringstream state;
        // The wait time and byte count are printed as well, since this agent keeps them in its own
        // members.
        state << "role=" << agent.m_backup << " status=" << agent.m_runStatus << " host=" << agent.m_clientHostName
              << " ctrl=" << agent.m_ctrlHostName << " vh=" << agent.m_initArgs.serverName
              << " wait=" << agent.m_secondsToWait << " bytes=" << agent.m_totalBytesDiff
              << " first=" << agent.m_firstErr;
        return SweepOutcome::Success(state.str());
    }
    // Only the GetHostName fault that both kinds tolerate applies here.
    static void TolerateStartUp(FaultSweep&) {}
    static void DescribeJob(TestLegacyAgent& agent, EvEvent& event, bool backup)
    {
        agent.SetEvent(&event);
        // The older agent has no context, so its members are set one by one, the same job as the
        // newer agent's context gets.
        agent.m_backup = backup ? OraAgentBase::c_roleBackup : OraAgentBase::c_roleRestore;
        agent.m_dataBackup = backup;
        agent.m_initArgs.level = KYBKPLEVEL_FULL;
        agent.m_initArgs.jobId = c_jobId;
        // strcpy needs serverName to hold c_vhName and its terminating null.
        std::strcpy(agent.m_initArgs.serverName, c_vhName);
        agent.m_totalBytesDiff = 1;
    }
    static SweepOutcome JobObject(TestLegacyAgent& agent)
    {
        // This agent's JobObjectInitialize gives no text, so a failure is named "job object".
        return agent.JobObjectInitialize(0) == 0 ? SweepOutcome::Success("") : SweepOutcome::Failure("job object");
    }
    static int Complete(TestLegacyAgent& agent) { return agent.NotifyVarnhubJobComplete(JMSUCCESS, JMSTATUS_FOR_JOB); }
    static void TolerateBackupReports(FaultSweep&) {}
};

template <class Kind>
class JobSweepTest : public BothAgentsFixture<Kind> {
protected:
    using Of = JobSweepOf<Kind>;
    using Agent = typename Kind::Agent;

    // The records and local configuration a job starts from.
    void Seed()
    {
        // The error_code form of remove_all throws nothing when the root is missing; wiping it
        // means no registry value from an earlier run carries over.
        std::error_code ignored;
        std::filesystem::remove_all(this->RegistryRoot(), ignored);
        RegistryStore::Write("Base", "sClientName", "cl1");
        RegistryStore::Write("Base", "sVarnhubHostName", c_vhName);
        sim::AppMgr().AddClient(ctxtest::c_clientId, "cl1", "cl1.example.com");
        Of::Records();
    }

    // A job's reports: job object, progress of three files, attributes from the
    // script, completion.
    SweepOutcome Reports(bool backup)
    {
        // With the virtual clock on, AdvanceMs moves time forward without the test waiting.
        KyVirtualClock::Enable();
        Agent agent;
        Of::DescribeJob(agent, this->event, backup);
        const SweepOutcome made = Of::JobObject(agent);
        if (made.failed)
            return made;
        // With a 30-second wait and 20-second steps, the clock stands 20, 40 and 60 seconds in at
        // the three progress reports.
        agent.m_secondsToWait = 30;
        for (int file = 1; file <= 3; ++file) {
            KyVirtualClock::AdvanceMs(20000);
            agent.m_filesDone = file;
            // Files 1, 2 and 3 report 1000, 2000 and 3000 bytes done.
            agent.m_bytesDone = file * 1000;
            if (agent.NotifyVarnhubJobContinue() != 0)
                return SweepOutcome::Failure(agent.m_firstErr);
        }
        // The script text and the full offline backup have to be set before completion, because
        // completion is where the attributes go out.
        agent.m_rmanScript = "backup database plus archivelog";
        agent.SetFullOfflineBackup();
        if (Of::Complete(agent) != 0)
            return SweepOutcome::Failure(agent.m_firstErr);
        // The state is read after Finalize, so it shows what the agent reported over the whole
        // job.
        agent.Finalize(false);
        std::ostringstream state;
        state << "files=" << agent.m_filesReported << " bytes=" << agent.m_bytesReported << std::hex
              << " attrib=" << agent.m_backupAttrib << std::dec << " first=" << agent.m_firstErr;
        return SweepOutcome::Success(state.str());
    }

    // Connects to Varnhub for a backup, then sends one RMAN log message; either step's failure
    // ends the run with the first error.
    SweepOutcome Messaging()
    {
        Agent agent;
        Of::DescribeJob(agent, this->event, true);
        if (agent.ConnectToVarnhub(0) != 0)
            return SweepOutcome::Failure(agent.m_firstErr);
        if (agent.SendMsgToVH(ORA_MSG_RMAN_LOG_1) != 0)
            return SweepOutcome::Failure(agent.m_firstErr);
        agent.Finalize(false);
        return SweepOutcome::Success(std::string("first=") + agent.m_firstErr);
    }
};

// Each TYPED_TEST below runs once for each kind in BothAgents.
TYPED_TEST_SUITE(JobSweepTest, BothAgents, AgentKindName);

TYPED_TEST(JobSweepTest, StartUp)
{
    // The first function seeds records and configuration, and the second runs start-up and returns
    // its outcome.
    FaultSweep sweep([this] { this->Seed(); }, [] { return JobSweepOf<TypeParam>::StartUp(); });
    // Both kinds tolerate this fault; TolerateStartUp adds whatever only one kind tolerates.
    sweep.Tolerate(call::GetHostName, "the client record names the same host");
    JobSweepOf<TypeParam>::TolerateStartUp(sweep);
    sweep.Run();
}

TYPED_TEST(JobSweepTest, BackupReports)
{
    FaultSweep sweep([this] { this->Seed(); }, [this] { return this->Reports(true); });
    // These backup job-client calls are tolerated when they go unanswered.
    sweep.TolerateUnanswered({call::KYBkpJobClient::addFilesXferred, call::KYBkpJobClient::setBkpAttributes,
                              call::KYBkpJobClient::terminateAllSessions});
    // A failure on the way is raised as the pending reason, and a refused
    // pending reason is only logged.
    sweep.Tolerate(call::KYJobClient::setPendingCause, "a refused pending reason is only logged");
    // Only the newer agent adds a toleration here.
    JobSweepOf<TypeParam>::TolerateBackupReports(sweep);
    sweep.Run();
}

TYPED_TEST(JobSweepTest, RestoreReports)
{
    FaultSweep sweep([this] { this->Seed(); }, [this] { return this->Reports(false); });
    // The restore's counts and session ending are tolerated when they go unanswered.
    sweep.TolerateUnanswered({call::KYRstJobClient::setNumSuccessful2Add, call::KYRstJobClient::setUncompBytes2Add,
                              call::KYRstJobClient::setTotFiles2Add, call::KYRstJobClient::terminateAllSessions});
    sweep.Run();
}

TYPED_TEST(JobSweepTest, VarnhubConnection)
{
    // Nothing is tolerated: each fault in connecting or sending has to show as a failure.
    FaultSweep sweep([this] { this->Seed(); }, [this] { return this->Messaging(); });
    sweep.Run();
}

}  // namespace
