// A small agent executable of our own, built on the library the way the
// product's agent executables are: it derives its agent from OraAgentBase20
// (or with --legacy from the older OraAgentBase) and runs one job of a
// scenario against the simulated Varnhub server, printing what the job reports.
//
//   ora_demo_agent <scenario file> <job name> [--home <folder>] [--legacy]
//
// The scenario file holds the server's records ([client], [instance],
// [subclient], [task] ...), the local client's configuration ([localconfig]
// "Section/name = value") and the jobs ([demojob]: name, words, script,
// files, fileMB, secondsPerFile, status). Everything the run writes goes to a
// private folder that is removed at the end, or when a signal that ends a
// process (SIGTERM, SIGINT, SIGQUIT ...) stops the run, or with --home to a folder that stays, like a
// client's installation from one job to the next, where the job's debug
// lines are appended to demo.log, each with its time, after a line that
// names the job and the process. The exit code is 0 when every step of the
// job succeeded, 1 when one failed or the report could not be written to
// stdout, and 2 when what the user gave (options, settings, folders, the
// scenario) cannot be used; a run stopped by a signal ends by that signal.

#include <fcntl.h>
#include <stdlib.h>
#include <sys/stat.h>
#include <time.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <ctime>
#include <filesystem>
#include <iostream>
#include <memory>
#include <sstream>
#include <string>
#include <vector>

#include "agent/OraAgentBase20.h"
#include "common/OracleProp_t.h"
#include "common/ShownText.h"
#include "event/EvEvent.h"
#include "host/FileDescriptor.h"
#include "host/files/PathWalk.h"
#include "legacy/OraAgentBase.h"
#include "registry/Registry.h"
#include "sim/SimScenarioJobs.h"
#include "sim/Simulation.h"
#include "tools/demo/DemoCommandLine.h"
#include "tools/demo/DemoHome.h"
#include "tools/demo/DemoJobProcess.h"
#include "tools/demo/DemoLocalConfig.h"
#include "tools/demo/DemoLog.h"
#include "tools/demo/DemoOptions.h"
#include "tools/demo/DemoPasswords.h"
#include "tools/demo/DemoReport.h"
#include "tools/demo/DemoReportStream.h"
#include "tools/demo/DemoServerCalls.h"
#include "util/KyTime.h"
#include "util/standin/KyVirtualClock.h"
#include "util/standin/StandinSettings.h"

namespace {

using demoagent::AppTypeName;
using demoagent::c_debugValue;
using demoagent::c_eventValue;
using demoagent::c_homeOption;
using demoagent::c_legacyOption;
using demoagent::c_logName;
using demoagent::c_mb;
using demoagent::c_platformType;
using demoagent::ClassName;
using demoagent::CommandLine;
using demoagent::DebugLog;
using demoagent::HostText;
using demoagent::JobModeText;
using demoagent::KeptFirstError;
using demoagent::Options;
using demoagent::ParseOptions;
using demoagent::PrintCalls;
using demoagent::PrintMissingServerName;
using demoagent::PrintUnreadOptions;
using demoagent::ServerCalls;
using demoagent::Shown;
using demoagent::Step;

// The core's host services read it; an empty or relative value counts as not set.
const char* const c_configDirSetting = "ORA_SYSTEM_CONFIG_DIR";
// Where the private folder of a run without --home is made; the same holds
// for a value that names no folder from /.
const char* const c_tmpdirSetting = "TMPDIR";
const char* const c_defaultTmpdir = "/tmp";
// The exit code when what the user gave (options, settings, folders, the
// scenario) cannot be used; a job that fails, or whose report cannot be
// written, exits 1.
const int c_exitRefused = 2;
const int c_exitJobFailed = 1;

// The scenario's jobs, and the local client's configuration, kept aside:
// nothing reaches the kept home's registry before the whole file is checked.
// Every bound of the registry is checked as the file loads, by the line that
// gives the value: a value it cannot hold fails no write after the home is made.
// The passwords it gives in the clear are kept aside as well, to be stored
// once the key they are enciphered with is written.
void RegisterDemoSections(std::vector<demoagent::LocalValue>& local, std::vector<demoagent::ClearPassword>& passwords)
{
    sim::ScenarioJobs::Reset();
    demoagent::RegisterLocalConfig([&local](const demoagent::LocalValue& value) { local.push_back(value); });
    demoagent::RegisterClearPasswords(passwords);
}

// The folder for everything the platform stand-ins write, set before the
// first platform call: a private one in the temporary folder (TMPDIR, or /tmp
// when that names no folder from /), removed at the end (also when a stop
// signal ends the run: DemoJobProcess), or the given one.
class DemoFolder {
public:
    // Answers what was wrong, or an empty text.
    std::string Make(const std::string& kept)
    {
        if (!kept.empty()) {
            m_path = kept;
            m_keep = true;
            return demoagent::MakeKeptHome(m_path, m_held);
        }
        const char* tmpdir = std::getenv(c_tmpdirSetting);
        const bool named = tmpdir && *tmpdir == '/';
        const std::string base = named ? tmpdir : c_defaultTmpdir;
        const std::string unusable = demoagent::MakePrivateFolder(base, m_path, m_held);
        if (!unusable.empty())
            return (named ? std::string(c_tmpdirSetting) + "=" + ShownText::Of(base).str()
                          : std::string(c_defaultTmpdir) + " (" + c_tmpdirSetting + " names no folder)") +
                   ": " + unusable + "; the demo makes its private folder in " + c_tmpdirSetting;
        return demoagent::MakeFolders(m_path, false, m_held);
    }
    const std::string& Path() const { return m_path; }
    // The kept home's debug log, opened for appending.
    FileDescriptor TakeLog() { return std::move(m_held.log); }
    // A run refused after the home was set up leaves it as it was.
    void Refused() { demoagent::RemoveMade(m_held); }
    // A private folder goes at the end, through the folder it was made in.
    void Remove()
    {
        if (!m_keep)
            demoagent::RemoveMade(m_held);
    }
    ~DemoFolder() { Remove(); }

private:
    std::string m_path;
    bool m_keep = false;
    demoagent::HeldFolders m_held;
};

// The executable's agent on either base class. Its own work: RMAN writes the
// files of the job, and the agent reports progress as they come.
template <class Base>
class DemoAgent : public Base {
public:
    DemoAgent(const sim::ScenarioJob& job, ServerCalls& calls) : m_job(job), m_calls(calls) {}

    int Run() override
    {
        this->m_rmanScript = m_job.script;
        std::cout << "  RMAN writes " << m_job.files << " files of " << m_job.fileMB << " MB, one every "
                  << m_job.secondsPerFile << " s:\n";
        for (long long file = 1; file <= m_job.files; ++file) {
            KyVirtualClock::AdvanceMs(static_cast<int64_t>(m_job.secondsPerFile) * 1000);
            this->m_filesDone = file;
            this->m_bytesDone = file * m_job.fileMB * c_mb;
            const int rc = this->NotifyVarnhubJobContinue();
            std::cout << "    progress (NotifyVarnhubJobContinue): " << this->m_filesDone << "/" << m_job.files
                      << " files, " << this->m_bytesDone / c_mb << " MB done\n";
            const std::vector<std::string> calls = m_calls.Take();
            PrintCalls(calls);
            if (rc != 0)
                return rc;
        }
        return 0;
    }

private:
    const sim::ScenarioJob& m_job;
    ServerCalls& m_calls;
};

// The completion call of each agent: the newer one's takes a value besides.
int NotifyComplete(OraAgentBase20& agent, KYJobStatus status)
{
    return agent.NotifyVarnhubJobComplete(status, JMSTATUS_FOR_JOB, 0);
}
int NotifyComplete(OraAgentBase& agent, KYJobStatus status)
{
    return agent.NotifyVarnhubJobComplete(status, JMSTATUS_FOR_JOB);
}

// The end of a job on either agent, once its work has run: its completion
// status told to the server, the agent finalized, and what the job left
// unread or recorded as its first error. Answers the exit code.
template <class Agent>
int CompleteJob(Agent& agent, bool succeeded, uint64_t jobId, ServerCalls& calls)
{
    const KYJobStatus status = succeeded ? JMSUCCESS : JMFAILURE;
    std::cout << "  completion status: " << (status == JMSUCCESS ? "JMSUCCESS" : "failure") << " for the job\n";
    const bool completed = NotifyComplete(agent, status) == 0;
    if (!Step("completion (NotifyVarnhubJobComplete)", completed, calls, agent))
        return 1;

    agent.Finalize(false);
    Step("finalize", true, calls, agent);
    PrintUnreadOptions(jobId, calls);
    std::cout << "  first error: " << KeptFirstError(agent.m_firstErr, "(none)") << "\n";
    return status == JMSUCCESS ? 0 : 1;
}

int RunJob(const std::string& name, const sim::ScenarioJob& job)
{
    ServerCalls calls;
    DemoAgent<OraAgentBase20> agent(job, calls);
    CommandLine line(job);
    const int argc = line.argc();

    std::cout << "== " << ShownText::Of(name).str() << " job ==\n";
    std::cout << "  agent words: " << ShownText::Of(line.JobWords()).str() << "\n";

    agent.Initialize0(argc, line.argv.data(), c_debugValue, false, nullptr);
    const bool started = agent.Initialize1(argc, line.argv.data(), nullptr, c_logName, c_eventValue, eContextInitFull,
                                           nullptr, false, 0, 0) == 0;
    if (!Step("start-up (Initialize1)", started, calls, agent)) {
        PrintMissingServerName();
        return 1;
    }
    OraBaseContext& ctx = *agent.m_context;
    std::cout << "    job mode: " << JobModeText(ctx.GetJobMode()) << "\n"
              << "    application type: " << ctx.GetAppType() << " (" << AppTypeName(ctx.GetAppType()) << ")\n"
              << "    context: " << ClassName(ctx) << "\n"
              << "    job " << ctx.GetJobId() << ", client " << ShownText::Of(ctx.GetClientName()).str() << ", "
              << HostText(ctx.GetClientHostName()) << ", Varnhub server " << ShownText::Of(ctx.GetVHName()).str()
              << "\n";

    const TAVError prepared = ctx.PrepareContext();
    if (!Step("preparation (PrepareContext)", !prepared.IsError(), calls, agent, prepared.GetShownError().str()))
        return 1;
    const OracleProp_t* prop = ctx.GetOracleProp();
    if (prop)
        std::cout << "    instance: SID " << ShownText::Of(prop->m_sid).str() << ", Oracle home "
                  << ShownText::Of(prop->m_oracleHome).str() << ", OS user " << ShownText::Of(prop->m_oraOSUser).str()
                  << "\n";
    // The password itself is never shown, only whether the job has one.
    if (prop && !prop->m_catalogUser.empty())
        std::cout << "    RMAN catalog: user " << ShownText::Of(prop->m_catalogUser).str() << ", service "
                  << ShownText::Of(prop->m_catalogService).str() << ", "
                  << (prop->m_catalogPassword.empty() ? "no password" : "a password") << "\n";
    std::cout << "    streams: " << ctx.GetStreams() << "\n";
    const std::string commandLine = Shown(ctx.GetClientCommandLine() ? ctx.GetClientCommandLine() : "");
    std::cout << "    client command line: " << (commandLine.empty() ? "(none)" : ShownText::Of(commandLine).str())
              << "\n";

    bool goAhead = true;
    const TAVError checked = ctx.CheckIfNothingToDo(goAhead);
    if (!Step("nothing-to-do check (CheckIfNothingToDo)", !checked.IsError(), calls, agent,
              checked.GetShownError().str()))
        return 1;
    std::cout << "    " << (goAhead ? "the job has work to do" : "nothing to do") << "\n";

    std::string jobObjectError;
    const bool hasJobObject = agent.JobObjectInitialize(c_platformType, &jobObjectError) == 0;
    if (!hasJobObject)
        std::cout << "    " << ShownText::Of(jobObjectError).str() << "\n";
    if (!Step("job object (JobObjectInitialize)", hasJobObject, calls, agent))
        return 1;

    const bool ran = !goAhead || agent.Run() == 0;
    if (!Step("job", ran, calls, agent))
        return 1;

    if (ctx.GetJobMode() & OraBaseContext::eJmBackup) {
        agent.SetFullOfflineBackup();
        Step("backup attributes from the RMAN script (SetFullOfflineBackup)", true, calls, agent);
    }
    return CompleteJob(agent, ran && job.success, static_cast<uint64_t>(ctx.GetJobId()), calls);
}

// The same job through the older agent: no context object, its own option
// fields, and no preparation of an instance; its job object, progress and
// completion report as the newer agent's.
int RunLegacyJob(const std::string& name, const sim::ScenarioJob& job)
{
    ServerCalls calls;
    DemoAgent<OraAgentBase> agent(job, calls);
    CommandLine line(job);

    std::cout << "== " << ShownText::Of(name).str() << " job (older agent) ==\n";
    std::cout << "  agent words: " << ShownText::Of(line.JobWords()).str() << "\n";

    agent.Initialize0(line.argc(), line.argv.data(), c_debugValue, false, nullptr);
    const bool started =
        agent.Initialize1(line.argc(), line.argv.data(), nullptr, c_logName, c_eventValue, nullptr, false, 0, 0) == 0;
    if (!Step("start-up (Initialize1)", started, calls, agent)) {
        PrintMissingServerName();
        return 1;
    }
    std::cout << "    job mode: " << JobModeText(agent.GetJobMode()) << ", run role " << agent.m_backup
              << (agent.m_dataBackup ? ", data phase" : "") << (agent.m_logsBackup ? ", logs phase" : "") << "\n"
              << "    job " << agent.m_initArgs.jobId << ", subclient " << agent.m_initArgs.fdId << ":"
              << agent.m_initArgs.appId << ", level " << agent.m_initArgs.level << ", client "
              << ShownText::Of(agent.m_clientName).str() << ", " << HostText(agent.m_clientHostName)
              << ", Varnhub server " << ShownText::Of(agent.m_initArgs.serverName).str() << "\n"
              << "    application type: " << agent.m_initArgs.appType << " ("
              << (agent.m_initArgs.appType == 0 ? "none: the older agent takes it from the words' -at"
                                                : AppTypeName(static_cast<KYAppType>(agent.m_initArgs.appType)))
              << ")\n"
              << "    context: none (the older agent keeps the job in its own fields)\n";

    const bool hasJobObject = agent.JobObjectInitialize(c_platformType) == 0;
    if (!Step("job object (JobObjectInitialize)", hasJobObject, calls, agent))
        return 1;

    const bool ran = agent.Run() == 0;
    if (!Step("job", ran, calls, agent))
        return 1;

    // The older executable asks for the post-backup information itself: the
    // next change and the date of the backup of its last archive file.
    agent.m_lastArchFName = demoagent::LegacyLastArchFile();
    const bool informed = agent.PostBrowse() == 0;
    if (!Step("post-backup information (PostBrowse)", informed, calls, agent))
        return 1;
    std::cout << "    backup date "
              << (agent.m_archFileBkupDate ? ShownText::Of(agent.m_archFileBkupDate).str() : "(none)")
              << ", next change " << agent.m_oraInfoReturn << "\n";

    agent.SetFullOfflineBackup();
    Step("backup attributes from the RMAN script (SetFullOfflineBackup)", true, calls, agent);
    std::cout << "    attributes 0x" << std::hex << agent.m_backupAttrib << std::dec << ", held for completion\n";
    return CompleteJob(agent, ran && job.success, static_cast<uint64_t>(agent.m_initArgs.jobId), calls);
}

// The host's configuration folder, when a setting names one: it must be a
// folder, as the older agent reads its instance table there.
std::string ConfigDirProblem()
{
    const char* value = std::getenv(c_configDirSetting);
    if (!value || value[0] != '/')
        return std::string();
    struct stat st {};
    if (::stat(value, &st) != 0)
        return std::string(c_configDirSetting) + "=" + ShownText::Of(value).str() + ": " + std::strerror(errno) + "\n";
    if (!S_ISDIR(st.st_mode))
        return std::string(c_configDirSetting) + "=" + ShownText::Of(value).str() + ": not a folder\n";
    return std::string();
}

// Texts from outside (the scenario loader's errors quote its values and the
// file's name, which may hold a line break) as shown, one a line.
std::string ShownLines(const std::vector<std::string>& texts)
{
    std::string shown;
    for (const std::string& text : texts)
        shown += ShownText::Of(text).str() + "\n";
    return shown;
}

// Tells what the user gave that cannot be used, its values from outside
// already shown, and answers the exit code for it.
int Refuse(const char* program, const std::string& what)
{
    std::istringstream lines(what);
    std::string line;
    while (std::getline(lines, line))
        std::cerr << ShownText::Of(program).str() << ": " << line << "\n";
    return c_exitRefused;
}

}  // namespace

int main(int argc, char** argv)
{
    // Made first, so that it goes last: the report is judged with the
    // reason a write of it failed.
    demoagent::ReportOnStdout report;
    const std::string program = std::filesystem::path(argv[0]).filename().string();
    Options options;
    const std::string wrong = ParseOptions(argc, argv, options);
    if (!wrong.empty()) {
        Refuse(program.c_str(), wrong);
        std::cerr << "usage: " << ShownText::Of(program).str() << " <scenario file> <job name> [" << c_homeOption
                  << " <folder>] [" << c_legacyOption << "]\n";
        return c_exitRefused;
    }
    // The demo points the folder settings at its own folders; a value the
    // user set is not used, and the user is told so. They are unset until
    // then, so that only the other settings are checked.
    std::vector<std::pair<const char*, std::string>> replaced;
    for (const auto& folder : demoagent::c_folders) {
        const char* value = std::getenv(folder.first);
        if (value && *value)
            replaced.emplace_back(folder.first, value);
    }
    demoagent::ForgetFolders();
    // Everything is checked before anything is made: the settings, the whole
    // scenario and its job; a refused run leaves no folder and no log.
    std::string problems;
    for (const std::string& problem : StandinSettings::Problems())
        problems += problem + "\n";
    problems += ConfigDirProblem();
    if (!problems.empty())
        return Refuse(program.c_str(), problems);
    KyVirtualClock::Enable();
    sim::Simulation::Get().SetLogLimit(1000);
    std::vector<demoagent::LocalValue> local;
    std::vector<demoagent::ClearPassword> passwords;
    RegisterDemoSections(local, passwords);
    const std::string& scenario = options.positional[0];
    const std::string& name = options.positional[1];
    demoagent::g_scenarioFile = scenario;
    mode_t scenarioMode = 0;
    const std::vector<std::string> loadErrors = sim::Simulation::Get().LoadScenarioErrors(scenario, &scenarioMode);
    if (!loadErrors.empty())
        return Refuse(program.c_str(), ShownLines(loadErrors));
    if (sim::ScenarioJobs::Count() == 0)
        return Refuse(program.c_str(), "scenario " + ShownText::Of(scenario).str() + " holds no job ([demojob])");
    const sim::ScenarioJob* scenarioJob = sim::ScenarioJobs::Find(name);
    if (!scenarioJob)
        return Refuse(program.c_str(),
                      "scenario " + ShownText::Of(scenario).str() + " has no job named " + ShownText::Of(name).str());
    // As a tool that reads a private key warns of one others may read.
    const std::string readable =
        demoagent::ReadableSecretWarning(ShownText::Of(scenario).str(), scenarioMode, passwords, local);
    if (!readable.empty())
        std::cerr << ShownText::Of(program).str() << ": " << readable << "\n";
    const std::vector<std::string> unstorable = demoagent::CheckClearPasswords(scenario, passwords, local);
    if (!unstorable.empty())
        return Refuse(program.c_str(), ShownLines(unstorable));

    // Held back before anything is made, so that what is made goes however
    // the run is stopped.
    demoagent::DemoJobProcess job;
    DemoFolder folder;
    const std::string unusable = folder.Make(options.home);
    if (!unusable.empty())
        return Refuse(program.c_str(), options.homeGiven ? std::string(c_homeOption) + " " +
                                                               ShownText::Of(options.home).str() + ": " + unusable
                                                         : unusable);
    for (const auto& setting : replaced)
        std::cerr << ShownText::Of(program).str() << ": the demo sets " << setting.first << " itself, to "
                  << ShownText::Of(std::getenv(setting.first)).str() << "; " << ShownText::Of(setting.second).str()
                  << " is not used\n";
    int jobExit = 0;
    if (!job.RunsTheJob([&folder] { folder.Remove(); }, jobExit))
        return jobExit;
    // The values go in before the job's log starts: a run refused for one
    // leaves a kept demo.log as it was. The passwords are stored with the
    // key just written, and a failure there takes the values back too.
    const std::string unwritten =
        demoagent::ApplyLocalConfig(local, [&passwords] { return demoagent::StoreClearPasswords(passwords); });
    if (!unwritten.empty()) {
        folder.Refused();
        return Refuse(program.c_str(), unwritten);
    }
    DebugLog log;
    if (options.homeGiven)
        log.Use(folder.TakeLog(), ShownText::Of(folder.Path() + demoagent::c_debugLogFile).str());
    log.Start(scenario, name);
    const int rc = options.legacy ? RunLegacyJob(name, *scenarioJob) : RunJob(name, *scenarioJob);
    if (!log.Path().empty())
        std::cout << "debug log: " << log.Path() << "\n";
    // The report is what the job tells its user: one that did not reach
    // stdout (a full device) fails the run, whatever the job did.
    std::cout.flush();
    if (!std::cout || report.Error() != 0) {
        const int error = report.Error();
        std::cerr << ShownText::Of(program).str() << ": cannot write the job's report to stdout"
                  << (error ? std::string(": ") + std::strerror(error) : std::string()) << "\n";
        return c_exitJobFailed;
    }
    return rc;
}
