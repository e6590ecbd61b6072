// A timed flock wait takes nothing of the process it runs in: the host's
// queued signals stay queued, a handler the host installs is never called by
// the wait, and whatever the host does with its signals the wait ends at its
// deadline. Each runs in a child: a wait that never ends runs into the
// child's limit, and what the host does to its signals there stays there.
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
#include <vector>

#include <gtest/gtest.h>

#include "host/FlockFile.h"
#include "tests/support/ChildProcess.h"
#include "tests/support/SimFixture.h"
#include "tests/support/WaitUntil.h"

namespace {

// Beyond its deadline, a timed wait is back within this: a timer or a try
// late by a second fails, a loaded two-core machine under a sanitizer passes.
const std::chrono::milliseconds c_flockLateBound{200};
const std::chrono::milliseconds c_flockChildLimit{10000};
const int c_flockQueuedEach = 3;
// Rounds of two timed waits, one timed out and one taken, in each of two
// threads: a thousand waits.
const int c_flockRoundsEach = 250;

// A timed wait of `waitMs` for the held lock at `path`: what is wrong with
// how it ended, or nothing when it ended false at its deadline, in time.
std::string TimedWaitProblem(const std::string& path, uint32_t waitMs)
{
    FlockFile waiter;
    if (!waiter.Open(AT_FDCWD, path, 0600, O_RDONLY, FlockFile::Owner::eAnyone))
        return "cannot open the lock file; ";
    const auto start = std::chrono::steady_clock::now();
    errno = 0;
    const bool taken = waiter.TakeWithin(waitMs);
    const int error = errno;
    const auto waited = std::chrono::steady_clock::now() - start;
    std::string problem;
    if (taken)
        problem += "took a held lock; ";
    if (error != EWOULDBLOCK)
        problem += std::string("ended with ") + std::strerror(error) + "; ";
    if (waited < std::chrono::milliseconds(waitMs))
        problem += "ended before its deadline; ";
    if (waited >= std::chrono::milliseconds(waitMs) + c_flockLateBound)
        problem += "ended " +
                   std::to_string(std::chrono::duration_cast<std::chrono::milliseconds>(waited).count() - waitMs) +
                   " ms after its deadline; ";
    return problem;
}

// Each signal's disposition: the handler or action and the flags.
std::vector<std::pair<void*, int>> Dispositions()
{
    std::vector<std::pair<void*, int>> all;
    for (int signal = 1; signal < NSIG; ++signal) {
        struct sigaction action {};
        sigaction(signal, nullptr, &action);
        all.emplace_back(action.sa_flags & SA_SIGINFO ? reinterpret_cast<void*>(action.sa_sigaction)
                                                      : reinterpret_cast<void*>(action.sa_handler),
                         action.sa_flags);
    }
    return all;
}

// Whether thread `tid` of this process sleeps in a wait for a lock: in flock,
// or in a pause between tries.
bool SleepsInALockWait(pid_t tid)
{
    long number = -1;
    std::ifstream("/proc/self/task/" + std::to_string(tid) + "/syscall") >> number;
    return number == SYS_flock || number == SYS_clock_nanosleep || number == SYS_nanosleep;
}

std::atomic<int> g_flockHostHandlerRuns{0};
void CountingFlockHostHandler(int) { ++g_flockHostHandlerRuns; }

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

// A lock held for ever: the waiter is back at its deadline, one try when it
// has none; a lock let go is taken.
TEST_F(FlockFileTest, ATimedWaitEndsAtItsDeadline)
{
    const ChildResult child = RunInChild(
        [this](ChildChannel& out) {
            for (const uint32_t waitMs : {0u, 1u, 30u, 150u}) {
                const std::string problem = TimedWaitProblem(m_path, waitMs);
                if (!problem.empty())
                    out.Say(std::to_string(waitMs) + " ms: " + problem);
            }
            return 0;
        },
        c_flockChildLimit);
    EXPECT_TRUE(child.Succeeded());
    EXPECT_EQ(child.output, "");
    m_holder.Release();
    FlockFile waiter;
    ASSERT_TRUE(waiter.Open(AT_FDCWD, m_path, 0600, O_RDONLY, FlockFile::Owner::eAnyone));
    EXPECT_TRUE(waiter.TakeWithin(0));
}

// A host that keeps its real-time signals blocked and reads them when it
// chooses (sigwaitinfo, a signalfd) finds every one it had queued still
// queued, in order, after timed waits in two of its threads, some ended at
// their deadline and some with the lock; and no signal's handler changed.
TEST_F(FlockFileTest, TheHostsQueuedSignalsStayQueuedAcrossTimedWaits)
{
    const ChildResult child = RunInChild(
        [this](ChildChannel& out) {
            sigset_t realTime;
            sigemptyset(&realTime);
            for (int signal = SIGRTMIN; signal <= SIGRTMAX; ++signal)
                sigaddset(&realTime, signal);
            sigset_t before;
            if (pthread_sigmask(SIG_BLOCK, &realTime, &before) != 0)
                return 2;
            const auto dispositions = Dispositions();
            for (int signal = SIGRTMIN; signal <= SIGRTMAX; ++signal)
                for (int i = 0; i < c_flockQueuedEach; ++i) {
                    union sigval value {};
                    value.sival_int = signal * c_flockQueuedEach + i;
                    if (sigqueue(::getpid(), signal, value) != 0)
                        return 3;
                }
            // Each thread its own free lock.
            auto waits = [this](const std::string& freePath, std::string& problem) {
                FlockFile held, free;
                if (!held.Open(AT_FDCWD, m_path, 0600, O_RDONLY, FlockFile::Owner::eAnyone) ||
                    !free.Open(AT_FDCWD, freePath, 0600, O_RDONLY, FlockFile::Owner::eAnyone)) {
                    problem = "cannot open the lock files; ";
                    return;
                }
                for (int i = 0; i < c_flockRoundsEach && problem.empty(); ++i) {
                    if (held.TakeWithin(1))
                        problem = "took a held lock; ";
                    else if (!free.TakeWithin(1))
                        problem = "missed a free lock; ";
                    free.Release();
                }
            };
            std::string problems[2];
            std::thread other(waits, TempDir() + "/free1.lock", std::ref(problems[1]));
            waits(TempDir() + "/free0.lock", problems[0]);
            other.join();
            std::string said = problems[0] + problems[1];
            if (Dispositions() != dispositions)
                said += "a signal's handler changed; ";
            const struct timespec noWait {};
            for (int signal = SIGRTMIN; signal <= SIGRTMAX; ++signal) {
                sigset_t one;
                sigemptyset(&one);
                sigaddset(&one, signal);
                int kept = 0;
                siginfo_t info{};
                while (sigtimedwait(&one, &info, &noWait) == signal) {
                    if (info.si_value.sival_int != signal * c_flockQueuedEach + kept)
                        said += "signal " + std::to_string(signal) + " read back out of order; ";
                    ++kept;
                }
                if (kept != c_flockQueuedEach)
                    said += "signal " + std::to_string(signal) + ": " + std::to_string(kept) + " of " +
                            std::to_string(c_flockQueuedEach) + " still queued; ";
            }
            pthread_sigmask(SIG_SETMASK, &before, nullptr);
            out.Say(said);
            return 0;
        },
        c_flockChildLimit);
    EXPECT_TRUE(child.Succeeded()) << child.output;
    EXPECT_EQ(child.output, "");
}

// A host that puts its own action on every real-time signal while a timed
// wait runs, a handler that asks for a restart or an ignore, never has that
// handler called by the wait, and the wait still ends at its deadline.
TEST_F(FlockFileTest, AHandlerTheHostInstallsMidWaitIsNeverCalled)
{
    const uint32_t waitMs = 300;
    const ChildResult child = RunInChild(
        [this](ChildChannel& out) {
            struct sigaction counting {};
            counting.sa_handler = CountingFlockHostHandler;
            counting.sa_flags = SA_RESTART;
            sigemptyset(&counting.sa_mask);
            struct sigaction ignoring {};
            ignoring.sa_handler = SIG_IGN;
            sigemptyset(&ignoring.sa_mask);
            for (const auto& host :
                 {std::make_pair(counting, "a restarting handler"), std::make_pair(ignoring, "ignored")}) {
                std::atomic<pid_t> waiterId{0};
                std::string problem;
                std::thread waiting([&] {
                    waiterId = static_cast<pid_t>(::syscall(SYS_gettid));
                    problem = TimedWaitProblem(m_path, waitMs);
                });
                // Once the wait sleeps in the kernel, the host takes its signals.
                PollUntil([&] { return waiterId != 0 && SleepsInALockWait(waiterId); }, c_flockChildLimit);
                std::vector<struct sigaction> before(SIGRTMAX + 1);
                for (int signal = SIGRTMIN; signal <= SIGRTMAX; ++signal)
                    sigaction(signal, &host.first, &before[signal]);
                waiting.join();
                for (int signal = SIGRTMIN; signal <= SIGRTMAX; ++signal)
                    sigaction(signal, &before[signal], nullptr);
                if (g_flockHostHandlerRuns != 0)
                    problem += "the host's handler ran " + std::to_string(g_flockHostHandlerRuns) + " times; ";
                if (!problem.empty())
                    out.Say(std::string(host.second) + ": " + problem);
            }
            return 0;
        },
        c_flockChildLimit);
    EXPECT_TRUE(child.Succeeded()) << child.output;
    EXPECT_EQ(child.output, "");
}

}  // namespace
