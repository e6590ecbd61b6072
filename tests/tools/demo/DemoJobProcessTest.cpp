#include <dirent.h>
#include <fcntl.h>
#include <signal.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstring>
#include <fstream>
#include <memory>
#include <sstream>
#include <string>
#include <vector>

#include <gmock/gmock.h>

#include "tests/support/ChildProcess.h"
#include "tests/support/SimFixture.h"
#include "tests/support/WaitUntil.h"
#include "tools/demo/DemoJobProcess.h"

namespace {

const char* const c_stoppedDemo = ORA_DEMO_AGENT;
const char* const c_stoppedScenario = ORA_TEST_SOURCE_DIR "/../tools/demo/varnhub.scenario";
// The backup job's files: enough that its report outgrows the pipe it writes
// to many times over, so that a job whose report is not read waits.
const char* const c_stoppedJobFiles = "files = 10000";
// The least a pipe holds: the demo waits a few kilobytes past what is read.
const int c_stoppedPipeBytes = 4096;

// Whether this process has a handler of its own on `signal`, as a
// sanitizer's runtime installs on some when a process starts.
bool HandledByThisProcessesRuntime(int signal)
{
    struct sigaction action {};
    return ::sigaction(signal, nullptr, &action) == 0 &&
           ((action.sa_flags & SA_SIGINFO) || (action.sa_handler != SIG_DFL && action.sa_handler != SIG_IGN));
}

class DemoJobProcessTest : public SimFixture {
protected:
    void SetUp() override
    {
        SimFixture::SetUp();
        m_scenario = TempDir() + "/long.scenario";
        std::ifstream in(c_stoppedScenario);
        std::stringstream text;
        text << in.rdbuf();
        std::string scenario = text.str();
        const size_t files = scenario.find("files = 6\n");
        ASSERT_NE(files, std::string::npos);
        scenario.replace(files, std::strlen("files = 6"), c_stoppedJobFiles);
        std::ofstream(m_scenario) << scenario;
        m_tmpdir = TempDir() + "/tmp";
        ASSERT_EQ(::mkdir(m_tmpdir.c_str(), 0700), 0);
    }
    // The demo agent's backup job in a child process, its private folder in
    // a folder of the test's, its report and errors read as the child says.
    // `ignored`: a signal the demo is started ignoring (as nohup starts it).
    ChildProcess* StartDemo(int ignored)
    {
        const std::string tmpdir = "TMPDIR=" + m_tmpdir;
        const std::string scenario = m_scenario;
        m_demo.reset(new ChildProcess([tmpdir, scenario, ignored](ChildChannel& out) {
            // Started as a shell starts a command in the foreground, whatever
            // the test's own process was started with: a signal ignored or
            // blocked at the start stays so in the demo.
            sigset_t stops;
            sigemptyset(&stops);
            for (const int stop : demoagent::DemoJobProcess::StopSignals()) {
                ::signal(stop, SIG_DFL);
                sigaddset(&stops, stop);
            }
            ::sigprocmask(SIG_UNBLOCK, &stops, nullptr);
            if (ignored != 0)
                ::signal(ignored, SIG_IGN);
            // A signal that dumps a core by default leaves none here.
            const struct rlimit noCore = {0, 0};
            ::setrlimit(RLIMIT_CORE, &noCore);
            ::fcntl(out.Fd(), F_SETPIPE_SZ, c_stoppedPipeBytes);
            if (::dup2(out.Fd(), STDOUT_FILENO) < 0 || ::dup2(out.Fd(), STDERR_FILENO) < 0)
                return 126;
            std::vector<std::string> words = {c_stoppedDemo, scenario, "backup"};
            std::vector<char*> argv;
            for (std::string& word : words)
                argv.push_back(&word[0]);
            argv.push_back(nullptr);
            std::string env = tmpdir;
            char* const envp[] = {&env[0], nullptr};
            ::execve(c_stoppedDemo, argv.data(), envp);
            return 127;
        }));
        return m_demo.get();
    }
    // What the run left in its TMPDIR.
    std::vector<std::string> Left() const
    {
        std::vector<std::string> left;
        if (DIR* dir = ::opendir(m_tmpdir.c_str())) {
            while (const struct dirent* entry = ::readdir(dir))
                if (std::strcmp(entry->d_name, ".") != 0 && std::strcmp(entry->d_name, "..") != 0)
                    left.push_back(entry->d_name);
            ::closedir(dir);
        }
        return left;
    }

    std::string m_scenario;
    std::string m_tmpdir;
    std::unique_ptr<ChildProcess> m_demo;
};

// A run stopped by SIGTERM, SIGINT or SIGHUP anywhere in its job (here where
// its report shows the job reached a call or a file; the job then waits on
// its report, which nobody reads until the folder went) removes its private
// folder and ends by the signal, as a shell expects of a process it stopped. A run that is not
// stopped removes it too, and exits as its job did; so does one given a
// signal it was started ignoring.
TEST_F(DemoJobProcessTest, AStoppedRunRemovesItsPrivateFolder)
{
    struct Case {
        const char* reached;  // null: not stopped
        int signal;
        bool ignored;  // the demo is started ignoring the signal
    };
    std::vector<Case> cases = {
        {"start-up (Initialize1): ok", SIGTERM, false},
        {"> KYBkpJobClient::init(", SIGINT, false},
        {"progress (NotifyVarnhubJobContinue): 1000/10000 files", SIGHUP, false},
        {"progress (NotifyVarnhubJobContinue): 5000/10000 files", SIGTERM, false},
        {"progress (NotifyVarnhubJobContinue): 9000/10000 files", SIGINT, false},
        {"> KYBkpJobClient::init(", SIGHUP, false},
        {"> KYBkpJobClient::init(", SIGHUP, true},
        {nullptr, 0, false},
    };
    // Every other signal whose default action ends a process stops a run as
    // these do, one that dumps a core (SIGQUIT, Ctrl-\) and a real-time one
    // too; one the demo was started ignoring stays ignored.
    for (const int signal : {SIGQUIT, SIGILL,  SIGTRAP, SIGABRT,   SIGBUS,       SIGFPE,       SIGUSR1,   SIGSEGV,
                             SIGUSR2, SIGPIPE, SIGALRM, SIGSTKFLT, SIGXCPU,      SIGXFSZ,      SIGVTALRM, SIGPROF,
                             SIGIO,   SIGPWR,  SIGSYS,  SIGRTMIN,  SIGRTMIN + 1, SIGRTMAX - 1, SIGRTMAX})
        cases.push_back({"start-up (Initialize1): ok", signal, false});
    for (const int signal : {SIGQUIT, SIGUSR1, SIGALRM, SIGRTMIN})
        cases.push_back({"start-up (Initialize1): ok", signal, true});
    for (const auto& c : cases) {
        // A sanitizer's runtime puts its own handler on the signals of a fault
        // (SIGSEGV, SIGBUS, SIGFPE) in every process it starts, this one as the
        // demo; the demo leaves a handler it finds to whoever installed it.
        if (c.signal != 0 && HandledByThisProcessesRuntime(c.signal))
            continue;
        SCOPED_TRACE(std::string(c.reached ? c.reached : "(not stopped)") + ", signal " + std::to_string(c.signal) +
                     " (" + strsignal(c.signal) + ")" + (c.ignored ? " (ignored)" : ""));
        ChildProcess& demo = *StartDemo(c.ignored ? c.signal : 0);
        if (c.reached) {
            ASSERT_TRUE(demo.WaitFor(c.reached));
            // The private folder is there while the job runs.
            EXPECT_EQ(Left().size(), 1u);
            demo.Kill(c.signal);
            // Nothing of the report is read until the folder went: the job
            // cannot get further than a pipe's worth meanwhile.
            if (!c.ignored)
                WaitUntil([this] { return Left().empty(); }, c_testWaitLimit, "the private folder removed");
        }
        const ChildResult result = demo.Wait();
        EXPECT_FALSE(result.timedOut);
        // Whether its job got to its end.
        const bool ended = result.output.find("first error: (none)") != std::string::npos;
        if (c.reached && !c.ignored) {
            EXPECT_FALSE(result.exited) << result.exitCode;
            EXPECT_EQ(result.signal, c.signal);
            EXPECT_FALSE(ended);
        } else {
            EXPECT_TRUE(result.Succeeded()) << result.output.substr(0, 2000);
            EXPECT_TRUE(ended);
        }
        EXPECT_EQ(Left(), std::vector<std::string>());
    }
}

}  // namespace
