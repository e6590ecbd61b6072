#include <fcntl.h>
#include <spawn.h>
#include <stdlib.h>
#include <sys/wait.h>
#include <unistd.h>

#include <filesystem>
#include <string>
#include <vector>

#include <boost/make_shared.hpp>

#include "bench/Bench.h"
#include "contexts/OracleContext.h"
#include "sim/Simulation.h"
#include "tests/agent/AgentTestSupport.h"

extern char** environ;

namespace {

// Runs a program with its output thrown away and waits for it.
void RunProcess(const std::vector<std::string>& words)
{
    std::vector<char*> argv;
    for (const auto& word : words)
        argv.push_back(const_cast<char*>(word.c_str()));
    argv.push_back(nullptr);
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_addopen(&actions, STDOUT_FILENO, "/dev/null", O_WRONLY, 0);
    pid_t pid = 0;
    if (posix_spawn(&pid, argv[0], &actions, nullptr, argv.data(), environ) == 0) {
        int status = 0;
        waitpid(pid, &status, 0);
    }
    posix_spawn_file_actions_destroy(&actions);
}

// A temporary folder, removed with the object.
class TempFolder {
public:
    TempFolder()
    {
        const char* base = std::getenv("TMPDIR");
        std::string pattern = std::string(base && *base ? base : "/tmp") + "/ora_bench.XXXXXX";
        if (mkdtemp(&pattern[0]))
            m_path = pattern;
    }
    ~TempFolder()
    {
        std::error_code ignored;
        if (!m_path.empty())
            std::filesystem::remove_all(m_path, ignored);
    }
    const std::string& Path() const { return m_path; }

private:
    std::string m_path;
};

// Per-job overhead: the demo agent's backup job from start-up to completion on
// a client that is already installed and configured, against a process that
// loads the same libraries and exits.
BENCH_ROW("agent: demo backup job vs bare process (per job)", 1.5, [] {
    TempFolder home;
    const std::vector<std::string> job = {ORA_BENCH_DEMO_AGENT, ORA_BENCH_DEMO_SCENARIO, "backup", "--home",
                                          home.Path()};
    RunProcess(job);  // installs the client's configuration once
    const int iterations = bench::Quick() ? 2 : 5;
    bench::Measure m =
        bench::Interleaved([&job] { RunProcess(job); }, [] { RunProcess({ORA_BENCH_BARE_PROCESS}); }, iterations);
    m.note = "medians of whole processes";
    return m;
});

__attribute__((noinline)) void EmptyFunction() { asm volatile(""); }

// A progress call when nothing is due, against an empty function call. The
// row is there to catch such a call doing real work (a system call, a file
// read, a formatted log line), not to weigh the clock read it needs: that read
// alone makes it 9 to 12 empty calls on the machines measured, which flapped
// around a goal of 10 with nothing changed, while one system call more per
// call reads about 200. The goal sits between the two.
const double c_idleProgressGoal = 30;

BENCH_ROW("agent: progress call with no update due vs empty call", c_idleProgressGoal, [] {
    TempFolder registry;
    setenv("ORA_REGISTRY_ROOT", registry.Path().c_str(), 1);
    sim::Simulation::Get().Reset();
    sim::Simulation::Get().SetLogLimit(0);
    bench::Measure m;
    {
        TestAgent agent;
        boost::shared_ptr<OraBaseContext> context = boost::make_shared<OracleContext>();
        context->AllocateContextPrivate();
        context->SetJobMode(OraBaseContext::eJmBackup | OraBaseContext::eJmDataPhase);
        context->SetJobId(1001);
        context->SetVHName("vh.bench");
        agent.m_context = context;
        agent.m_secondsToWait = 3600;
        agent.JobObjectInitialize(0);
        agent.NotifyVarnhubJobContinue();  // starts the update interval
        const int iterations = bench::Quick() ? 100000 : 2000000;
        m = bench::Interleaved([&agent] { agent.NotifyVarnhubJobContinue(); }, [] { EmptyFunction(); }, iterations);
        m.unit = "us";
    }
    unsetenv("ORA_REGISTRY_ROOT");
    return m;
});

}  // namespace
