// A timed flock waits in the kernel and is ended at its deadline by a timer
// signal of the waiting thread alone: nothing of the wait outlives it, and the
// process's own signals and handlers stay as they were.
#include <fcntl.h>
#include <pthread.h>
#include <signal.h>
#include <sys/file.h>
#include <sys/syscall.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <chrono>
#include <cstring>
#include <fstream>
#include <string>
#include <thread>

#include <gtest/gtest.h>

#include "host/FlockFile.h"
#include "tests/support/ChildProcess.h"
#include "tests/support/SimFixture.h"
#include "tests/support/WaitUntil.h"

namespace {

const uint32_t c_flockWaitMs = 150;
// Beyond its deadline, a wait that ended at all ended well within this.
const std::chrono::milliseconds c_flockLateBound{3000};

// The POSIX timers of this process.
int TimerCount()
{
    std::ifstream in("/proc/self/timers");
    int count = 0;
    for (std::string line; std::getline(in, line);)
        count += line.rfind("ID:", 0) == 0 ? 1 : 0;
    return count;
}

// The real-time signals pending for this thread or the process.
int PendingRealTimeSignals()
{
    sigset_t pending;
    sigpending(&pending);
    int count = 0;
    for (int signal = SIGRTMIN; signal <= SIGRTMAX; ++signal)
        count += sigismember(&pending, signal) == 1 ? 1 : 0;
    return count;
}

bool SameMask(const sigset_t& a, const sigset_t& b)
{
    for (int signal = 1; signal < NSIG; ++signal)
        if (sigismember(&a, signal) != sigismember(&b, signal))
            return false;
    return true;
}

// Whether thread `tid` of this process waits in flock.
bool WaitsInFlock(pid_t tid)
{
    long number = -1;
    std::ifstream("/proc/self/task/" + std::to_string(tid) + "/syscall") >> number;
    return number == SYS_flock;
}

// A timed wait for a held lock at `path`: what is wrong with how it ended,
// or nothing when it ended false at its deadline.
std::string TimedWaitProblem(const std::string& path)
{
    FlockFile waiter;
    if (!waiter.Open(AT_FDCWD, path, 0600, O_RDONLY, FlockFile::Owner::eAnyone))
        return "cannot open the lock file";
    const auto start = std::chrono::steady_clock::now();
    errno = 0;
    const bool taken = waiter.TakeWithin(c_flockWaitMs);
    const int error = errno;
    const auto waited = std::chrono::steady_clock::now() - start;
    std::string problem;
    if (taken)
        problem += "took a held lock; ";
    if (error != EWOULDBLOCK)
        problem += std::string("ended with ") + std::strerror(error) + "; ";
    if (waited < std::chrono::milliseconds(c_flockWaitMs))
        problem += "ended before its deadline; ";
    if (waited >= std::chrono::milliseconds(c_flockWaitMs) + c_flockLateBound)
        problem += "ended long after its deadline; ";
    return problem;
}

std::atomic<int> g_hostHandlerRuns{0};
void CountingHostHandler(int) { ++g_hostHandlerRuns; }

class FlockFileTest : public SimFixture {
protected:
    void SetUp() override
    {
        SimFixture::SetUp();
        m_path = TempDir() + "/flock.lock";
        ASSERT_TRUE(m_holder.Open(AT_FDCWD, m_path, 0600, O_RDONLY, FlockFile::Owner::eAnyone));
        ASSERT_TRUE(m_holder.Take(LOCK_EX));
    }

    std::string m_path;
    FlockFile m_holder;
};

// In a child, so that a wait that never ends runs into the child's limit.
TEST_F(FlockFileTest, ATimedWaitEndsAtItsDeadlineAndLeavesNothingBehind)
{
    const ChildResult child = RunInChild([this](ChildChannel& out) {
        std::string said;
        for (const bool blockedBefore : {false, true}) {
            std::thread waiting([&] {
                sigset_t mask;
                if (blockedBefore)
                    sigfillset(&mask);
                else
                    sigemptyset(&mask);
                // As it took: some signals cannot be blocked.
                pthread_sigmask(SIG_SETMASK, &mask, nullptr);
                pthread_sigmask(SIG_SETMASK, nullptr, &mask);
                const int timers = TimerCount();
                std::string problem = TimedWaitProblem(m_path);
                sigset_t after;
                pthread_sigmask(SIG_SETMASK, nullptr, &after);
                if (!SameMask(mask, after))
                    problem += "the thread's signal mask changed; ";
                if (PendingRealTimeSignals() != 0)
                    problem += "a signal of the wait is left to come; ";
                if (TimerCount() != timers)
                    problem += "a timer of the wait is left; ";
                if (!problem.empty())
                    said += std::string(blockedBefore ? "every signal blocked: " : "none blocked: ") + problem;
            });
            waiting.join();
        }
        out.Say(said);
        return 0;
    });
    EXPECT_TRUE(child.Succeeded());
    EXPECT_EQ(child.output, "");
    // A lock let go is taken.
    m_holder.Release();
    FlockFile waiter;
    ASSERT_TRUE(waiter.Open(AT_FDCWD, m_path, 0600, O_RDONLY, FlockFile::Owner::eAnyone));
    EXPECT_TRUE(waiter.TakeWithin(c_flockWaitMs));
}

// The wait takes a real-time signal nobody handles, and only for its own
// thread: one the process handles, or ignores, keeps its handler and never
// reaches it; a signal of the process's that interrupts the wait does not end
// it early; and where the process handles every real-time signal the wait
// still ends at its deadline.
TEST_F(FlockFileTest, TheProcessesSignalsAndHandlersAreLeftAlone)
{
    const ChildResult child = RunInChild([this](ChildChannel& out) {
        struct sigaction counting {};
        counting.sa_handler = CountingHostHandler;
        sigemptyset(&counting.sa_mask);
        struct sigaction ignoring {};
        ignoring.sa_handler = SIG_IGN;
        sigemptyset(&ignoring.sa_mask);
        if (sigaction(SIGRTMAX, &counting, nullptr) != 0 || sigaction(SIGRTMAX - 1, &ignoring, nullptr) != 0 ||
            sigaction(SIGUSR1, &counting, nullptr) != 0)
            return 2;
        // Interrupted by the process's own signal once it waits.
        const pthread_t self = pthread_self();
        const pid_t selfId = static_cast<pid_t>(::gettid());
        std::thread interrupter([self, selfId] {
            if (PollUntil([selfId] { return WaitsInFlock(selfId); }, c_testWaitLimit))
                pthread_kill(self, SIGUSR1);
        });
        std::string said = TimedWaitProblem(m_path);
        interrupter.join();
        const int taken = FlockFile::DeadlineSignal();
        struct sigaction now {};
        if (taken == SIGRTMAX || taken == SIGRTMAX - 1)
            said += "took a signal of the process's; ";
        if (sigaction(SIGRTMAX, nullptr, &now) != 0 || now.sa_handler != CountingHostHandler)
            said += "a handler was replaced; ";
        if (sigaction(SIGRTMAX - 1, nullptr, &now) != 0 || now.sa_handler != SIG_IGN)
            said += "an ignored signal was taken; ";
        if (g_hostHandlerRuns != 1)
            said += "the process's handlers ran " + std::to_string(g_hostHandlerRuns) + " times; ";
        // Every real-time signal the process's own.
        for (int signal = SIGRTMIN; signal <= SIGRTMAX; ++signal)
            sigaction(signal, &ignoring, nullptr);
        if (FlockFile::DeadlineSignal() != 0)
            said += "took a signal the process ignores; ";
        said += TimedWaitProblem(m_path);
        out.Say(said);
        return 0;
    });
    EXPECT_TRUE(child.Succeeded()) << child.output;
    EXPECT_EQ(child.output, "");
}

}  // namespace
