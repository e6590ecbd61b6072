/*
 * Runs a scenario's whole job in this process through a JobAgent built on either agent base class.
 * Load registers the local-configuration and password sections once, resets the job table and the
 * clear passwords, and loads the files in order. Run switches the virtual clock on for one
 * RunNewer or RunOlder call, which steps through the agent's phases. Each phase either ends the
 * run through Failed or adds to a text of the agent's state, Oracle properties and collected
 * reports. The clear-password list is shared at file scope between the loader and Load.
 */
#include "tests/support/WholeJob.h"

#include <cstdio>
#include <sstream>

#include "agent/OraAgentBase20.h"
#include "common/OracleProp_t.h"
#include "common/TAVError.h"
#include "job/OraJobObject.h"
#include "legacy/OraAgentBase.h"
#include "registry/standin/RegistryStore.h"
#include "sim/SimScenarioJobs.h"
#include "sim/Simulation.h"
#include "tests/support/JobReports.h"
#include "tools/demo/DemoCommandLine.h"
#include "tools/demo/DemoHome.h"
#include "tools/demo/DemoLocalConfig.h"
#include "tools/demo/DemoPasswords.h"
#include "util/standin/KyVirtualClock.h"

namespace wholejob {

namespace {

using demoagent::c_debugValue;
using demoagent::c_eventValue;
using demoagent::c_logName;
using demoagent::c_mb;
using demoagent::c_platformType;
using demoagent::CommandLine;

// The passwords the files being loaded give in the clear, stored once all
// of them are loaded, their key among their values.
std::vector<demoagent::ClearPassword>& ClearPasswords()
{
    // Function-local static, so the loader's registration can keep a reference to it across loads;
    // Load empties it before each load.
    static std::vector<demoagent::ClearPassword> passwords;
    return passwords;
}

void RegisterSections()
{
    // Written straight into the store: the client's configuration is where a
    // job starts from, not something the job does.
    demoagent::RegisterLocalConfig(
        [](const demoagent::LocalValue& v) { RegistryStore::Write(v.section, v.name, v.value); });
    // The loader fills this list while files are read; Load stores it only after all of them
    // succeeded.
    demoagent::RegisterClearPasswords(ClearPasswords());
}

// A secret compared, not shown: its length and a digest.
std::string Digest(const std::string& secret)
{
    // A byte-wise xor-then-multiply 32-bit hash printed as eight hex digits next to the length:
    // two secrets can be told equal or different without the text showing them.
    uint32_t hash = 2166136261u;
    for (const unsigned char c : secret)
        hash = (hash ^ c) * 16777619u;
    char text[48];
    std::snprintf(text, sizeof(text), "<%zu bytes, %08x>", secret.size(), hash);
    return text;
}

// The executable's agent on either base class: RMAN writes the job's files,
// and the agent reports progress as they come.
template <class Base>
class JobAgent : public Base {
public:
    explicit JobAgent(const ScenarioJob& job) : m_job(job) {}

    // For files 1..files, each file advances the virtual clock by secondsPerFile seconds and sets
    // cumulative counts. With files=3 and fileMB=10, the second report carries 2 files and
    // 2*10*c_mb bytes. With zero or fewer files it reports nothing and succeeds.
    int Run() override
    {
        this->m_rmanScript = m_job.script;
        for (long long file = 1; file <= m_job.files; ++file) {
            // Widened before multiplying so that the milliseconds are computed in 64 bits.
            KyVirtualClock::AdvanceMs(static_cast<int64_t>(m_job.secondsPerFile) * 1000);
            this->m_filesDone = file;
            this->m_bytesDone = file * m_job.fileMB * c_mb;
            // The first refused progress report ends the job at once with -1; no later file is
            // reported.
            if (this->NotifyVarnhubJobContinue() != 0)
                return -1;
        }
        return 0;
    }

private:
    // Held by reference: the ScenarioJob must outlive the agent.
    const ScenarioJob& m_job;
};

// A step that failed: what the job told, and what the executable holds.
SweepOutcome Failed(const std::string& step, const std::string& text)
{
    // An empty first error is replaced so the step's name is never followed by nothing. Whether
    // the simulated calls carry a reason decides between Failure and SilentFailure.
    const std::string why = step + ": " + (text.empty() ? std::string("(no first error recorded)") : text);
    return jobreports::ToldReason(sim::Simulation::Get().Calls()) ? SweepOutcome::Failure(why)
                                                                  : SweepOutcome::SilentFailure(why);
}

void DescribeProp(std::ostream& out, const OracleProp_t* prop)
{
    // An agent without Oracle properties still yields one line, so the state text keeps a fixed
    // shape.
    if (!prop) {
        out << "oracle properties: none\n";
        return;
    }
    out << "oracle home=" << prop->m_oracleHome << " sid=" << prop->m_sid << " os user=" << prop->m_oraOSUser
        << " tns admin=" << prop->m_tnsAdmin << " version=" << prop->m_oraVersion << "\n"
        << "database=" << prop->m_dbName << " unique=" << prop->m_uniqueDbName << " sbt=" << prop->m_sbtLibName
        << " archive log=" << prop->m_archLogMode << " mode=" << prop->m_oraMode << "\n"
        << "connect user=" << prop->m_connectUser.str() << " service=" << prop->m_connectService
        << " password=" << Digest(prop->m_connectPassword) << "\n"
        << "catalog user=" << prop->m_catalogUser << " service=" << prop->m_catalogService
        << " password=" << Digest(prop->m_catalogPassword) << "\n"
        << "pfile=" << prop->m_pfilePath << " archive log restore=" << prop->m_archLogRestoreText
        << " light-out=" << prop->m_lightOutParams << "\n";
}

SweepOutcome RunNewer(const ScenarioJob& job)
{
    JobAgent<OraAgentBase20> agent(job);
    CommandLine line(job);
    agent.Initialize0(line.argc(), line.argv.data(), c_debugValue, false, nullptr);
    // Start-up counts as failed both when Initialize1 answers non-zero and when it leaves no
    // context, since every later step goes through the context.
    if (agent.Initialize1(line.argc(), line.argv.data(), nullptr, c_logName, c_eventValue, eContextInitFull, nullptr,
                          false, 0, 0) != 0 ||
        !agent.m_context)
        return Failed("start-up", agent.m_firstErr);
    OraBaseContext& ctx = *agent.m_context;
    TAVError err = ctx.PrepareContext();
    if (err.IsError())
        return Failed("preparation", err.GetErrorStr());
    bool goAhead = true;
    // CheckIfNothingToDo may set goAhead to false; the job then skips Run but still reports
    // completion and finalizes as a success.
    err = ctx.CheckIfNothingToDo(goAhead);
    if (err.IsError())
        return Failed("nothing-to-do check", err.GetErrorStr());
    std::string jobObjectError;
    if (agent.JobObjectInitialize(c_platformType, &jobObjectError) != 0)
        return Failed("job object", jobObjectError);
    // As the executable does once its job object exists; taken back below,
    // before the job object goes.
    TAVError::SetJobObject(agent.m_jobObject ? agent.m_jobObject->GetJobObject() : nullptr);
    // Declared after the agent, so it is destroyed first on every return from here on, failures
    // included. TAVError therefore never keeps the job object past the agent.
    struct Untie {
        ~Untie() { TAVError::SetJobObject(nullptr); }
    } untie;

    const bool ran = !goAhead || agent.Run() == 0;
    if (!ran)
        return Failed("job", agent.m_firstErr);
    // Only a job whose mode has the backup bit set is marked as a full offline backup.
    if (ctx.GetJobMode() & OraBaseContext::eJmBackup)
        agent.SetFullOfflineBackup();
    // The scenario decides the status reported; a completion that the server refuses is a failure
    // of the run either way.
    const KYJobStatus status = job.success ? JMSUCCESS : JMFAILURE;
    if (agent.NotifyVarnhubJobComplete(status, JMSTATUS_FOR_JOB, 0) != 0)
        return Failed("completion", agent.m_firstErr);

    std::ostringstream state;
    state << std::hex << "job mode=0x" << ctx.GetJobMode() << " options=0x" << ctx.GetOptions() << std::dec
          << " type=" << ctx.GetAppType() << " job=" << ctx.GetJobId() << " instance=" << ctx.GetInstanceId()
          << " destination=" << ctx.GetDstInstanceId() << "\n"
          << "client=" << ctx.GetClientName() << " host=" << ctx.GetClientHostName() << " vh=" << ctx.GetVHName()
          << "\n"
          << "streams=" << ctx.GetStreams() << " go ahead=" << goAhead << " role=" << ctx.GetBackupUserRole()
          << " wallet=" << ctx.GetWalletAuthentication() << " cdb=" << ctx.IsContainerDatabase()
          << " no catalog=" << ctx.IsRmanNoCatalog() << " level=" << ctx.GetBkpLevel() << "\n"
          << "command line=" << demoagent::Shown(ctx.GetClientCommandLine() ? ctx.GetClientCommandLine() : "") << "\n";
    DescribeProp(state, ctx.GetOracleProp());
    state << "files=" << agent.m_filesReported << " bytes=" << agent.m_bytesReported << std::hex << " attributes=0x"
          << agent.m_backupAttrib << std::dec << " first error=" << agent.m_firstErr << "\n";
    // Finalize runs before the snapshot, so the reports include whatever finalizing sent.
    agent.Finalize(false);
    state << "reports:\n" << jobreports::Snapshot();
    return SweepOutcome::Success(state.str());
}

SweepOutcome RunOlder(const ScenarioJob& job)
{
    JobAgent<OraAgentBase> agent(job);
    CommandLine line(job);
    agent.Initialize0(line.argc(), line.argv.data(), c_debugValue, false, nullptr);
    // The older base takes no context-init argument and has no context; its state is read from the
    // agent's own fields.
    if (agent.Initialize1(line.argc(), line.argv.data(), nullptr, c_logName, c_eventValue, nullptr, false, 0, 0) != 0)
        return Failed("start-up", agent.m_firstErr);
    if (agent.JobObjectInitialize(c_platformType) != 0)
        return Failed("job object", agent.m_firstErr);
    if (agent.Run() != 0)
        return Failed("job", agent.m_firstErr);
    // The older executable asks for the post-backup information itself.
    agent.m_lastArchFName = demoagent::LegacyLastArchFile();
    if (agent.PostBrowse() != 0)
        return Failed("post-backup information", agent.m_firstErr);
    // Marked unconditionally here, unlike the newer agent, which looks at the job mode first.
    agent.SetFullOfflineBackup();
    const KYJobStatus status = job.success ? JMSUCCESS : JMFAILURE;
    if (agent.NotifyVarnhubJobComplete(status, JMSTATUS_FOR_JOB) != 0)
        return Failed("completion", agent.m_firstErr);

    std::ostringstream state;
    // The backup date may be null and is printed as empty then; the job mode is printed in hex and
    // the other numbers in decimal.
    state << std::hex << "job mode=0x" << agent.GetJobMode() << std::dec << " role=" << agent.m_backup
          << " data=" << agent.m_dataBackup << " logs=" << agent.m_logsBackup << " job=" << agent.m_initArgs.jobId
          << " subclient=" << agent.m_initArgs.fdId << ":" << agent.m_initArgs.appId
          << " level=" << agent.m_initArgs.level << "\n"
          << "client=" << agent.m_clientName << " host=" << agent.m_clientHostName
          << " vh=" << agent.m_initArgs.serverName << "\n"
          << "backup date=" << (agent.m_archFileBkupDate ? agent.m_archFileBkupDate : "")
          << " next change=" << agent.m_oraInfoReturn << "\n"
          << "files=" << agent.m_filesReported << " bytes=" << agent.m_bytesReported << std::hex << " attributes=0x"
          << agent.m_backupAttrib << std::dec << " first error=" << agent.m_firstErr << "\n";
    agent.Finalize(false);
    state << "reports:\n" << jobreports::Snapshot();
    return SweepOutcome::Success(state.str());
}

}  // namespace

std::string Load(const std::vector<std::string>& files)
{
    // The comma expression registers the sections on the first Load of the process only; later
    // Loads reuse the same registration.
    static const bool registered = (RegisterSections(), true);
    (void)registered;
    sim::ScenarioJobs::Reset();
    ClearPasswords().clear();
    for (const std::string& file : files) {
        // The first file that reports a problem stops the load; earlier files stay loaded and no
        // passwords are stored.
        const std::string problem = sim::Simulation::Get().LoadScenario(file);
        if (!problem.empty())
            return problem;
    }
    // Its answer, empty on success, becomes Load's answer.
    return demoagent::StoreClearPasswords(ClearPasswords());
}

const ScenarioJob* Find(const std::string& name) { return sim::ScenarioJobs::Find(name); }

bool MakeFolders(const std::string& root)
{
    // The stand-ins use the folders by name; the test's own folder is nobody else's.
    demoagent::HeldFolders held;
    // The folders' refusal text decides the answer: true only when it is empty.
    return demoagent::MakeFolders(root, true, held).empty();
}

void ForgetFolders() { demoagent::ForgetFolders(); }

SweepOutcome Run(const ScenarioJob& job, Agent agent)
{
    // Enabled around the whole run so every AdvanceMs in JobAgent::Run moves virtual time; it is
    // disabled again whatever the outcome, because both runners return rather than throw.
    KyVirtualClock::Enable();
    SweepOutcome outcome = agent == Agent::Newer ? RunNewer(job) : RunOlder(job);
    KyVirtualClock::Disable();
    return outcome;
}

}  // namespace wholejob
