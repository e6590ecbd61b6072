// How a named lock waits: asleep in the kernel until its turn or its
// deadline, at no cost meanwhile, taking nothing of its host's signals, and
// kept from a free lock by nobody but a holder, whatever happens to a waiter
// or to a holder's children. What a test does to signals runs in a child, so
// the test process keeps its own.
#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <sys/sem.h>
#include <sys/stat.h>
#include <sys/syscall.h>
#include <time.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <fstream>
#include <functional>
#include <string>
#include <thread>
#include <vector>

#include <gtest/gtest.h>

#include "tests/support/ChildProcess.h"
#include "tests/support/LockWaitProbe.h"
#include "tests/support/SimFixture.h"
#include "tests/support/WaitUntil.h"
#include "util/KyNamedMutex.h"
#include "util/KyNamedSemaphore.h"
#include "util/standin/KyLockPath.h"
#include "util/standin/KySemaphoreLock.h"

namespace {

const std::chrono::milliseconds c_lockWaitChildLimit{20000};
const int c_queuedPerSignal = 3;
// Rounds of two timed waits, one timed out and one taken, in each of two
// threads: a thousand waits.
const int c_timedRoundsEach = 250;

long long MillisSince(std::chrono::steady_clock::time_point start)
{
    return std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::steady_clock::now() - start).count();
}

// The kernel's count of the takers queued on the object `lock` holds.
int Queued(const KySemaphoreLock& lock) { return semctl(lock.HeldId(), 0, GETNCNT); }

// Each signal's disposition: the handler or action and the flags.
std::vector<std::pair<void*, int>> SignalDispositions()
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

std::atomic<int> g_lockWaitHostHandlerRuns{0};
void CountingLockWaitHostHandler(int) { ++g_lockWaitHostHandlerRuns; }

// The scheduling state letter of process `pid` ('T' when stopped).
char ProcessState(pid_t pid)
{
    std::ifstream stat("/proc/" + std::to_string(pid) + "/stat");
    std::string line;
    std::getline(stat, line);
    const size_t close = line.rfind(')');
    return close != std::string::npos && close + 2 < line.size() ? line[close + 2] : '?';
}

class KyLockWaitTest : public SimFixture {
protected:
    void SetUp() override
    {
        SimFixture::SetUp();
        m_lockDir = UseFolder("ORA_LOCK_DIR", "locks");
    }

    // A child that takes the named mutex once within waitMs: 0 taken, 1 not.
    static int TakesInChild(const char* name, uint32_t waitMs)
    {
        return RunInChild([=](ChildChannel&) { return KyNamedMutex(name).lock(waitMs) ? 0 : 1; }).exitCode;
    }

    std::string m_lockDir;
};

// A waiter, timed or not, sleeps in the kernel's queue of the lock until it is
// handed the lock or its deadline passes: it wakes about once, and uses next to
// no processor time. A waiter that polled every millisecond would give the
// processor up hundreds of times in the wait, and one that spun would use it
// throughout, even on a loaded machine.
TEST_F(KyLockWaitTest, AWaiterSleepsInTheKernelUntilItsTurn)
{
    const char* const name = "sleeping";
    const uint32_t waitMs = 300;
    const long maxSwitches = 10;
    const long long maxCpuMicros = 30000;
    for (const bool timed : {true, false}) {
        SCOPED_TRACE(timed ? "timed" : "untimed");
        KySemaphoreLock holder("mutex", name);
        ASSERT_TRUE(holder.Lock(true, 0));
        bool taken = false;
        lockwait::Cost cost;
        std::thread waiting([&] {
            KyNamedMutex waiter(name);
            cost = lockwait::Measure([&] { taken = timed ? waiter.lock(waitMs) : waiter.lock(); });
        });
        const bool queued = WaitUntil([&] { return Queued(holder) == 1; }, c_testWaitLimit, "the waiter to queue");
        if (!timed) {
            // As long as the timed wait, for a poller to show.
            const struct timespec pause = {0, static_cast<long>(waitMs) * 1000000};
            clock_nanosleep(CLOCK_MONOTONIC, 0, &pause, nullptr);
            holder.Unlock();
        }
        waiting.join();
        holder.Unlock();
        EXPECT_TRUE(queued);
        EXPECT_EQ(taken, !timed);
        EXPECT_LE(cost.voluntarySwitches, maxSwitches);
        EXPECT_LE(cost.cpuMicros, maxCpuMicros);
    }
}

// A timed wait ends no earlier than its deadline and, at the latest, about as
// late after it as a plain sleep of the same length, measured beside it: a
// bound that a loaded machine moves for both alike, and that a wait a tick
// or a second late breaks.
TEST_F(KyLockWaitTest, ADeadlineIsKeptAsCloselyAsAPlainSleepKeepsIt)
{
    const char* const name = "deadline";
    const uint32_t waitMs = 40;
    const int rounds = 5;
    const long long slackMs = 3;
    KyNamedMutex holder(name);
    ASSERT_TRUE(holder.lock());
    long long waitLateMs = 1000000, sleepLateMs = 0;
    for (int i = 0; i < rounds; ++i) {
        KyNamedMutex waiter(name);
        auto start = std::chrono::steady_clock::now();
        EXPECT_FALSE(waiter.lock(waitMs));
        const long long waited = MillisSince(start);
        EXPECT_GE(waited, waitMs) << "ended before its deadline";
        waitLateMs = std::min(waitLateMs, waited - waitMs);
        start = std::chrono::steady_clock::now();
        const struct timespec pause = {0, static_cast<long>(waitMs) * 1000000};
        clock_nanosleep(CLOCK_MONOTONIC, 0, &pause, nullptr);
        sleepLateMs = std::max(sleepLateMs, MillisSince(start) - waitMs);
    }
    EXPECT_LE(waitLateMs, sleepLateMs + slackMs);
}

// A signal whose handler asks for no restart, delivered to the waiting thread
// again and again, ends none of the waits early and fails none: a timed wait
// ends at its deadline, an untimed one and a file lock's blocking take with
// the lock once it is let go.
TEST_F(KyLockWaitTest, ASignalIntoTheWaitEndsItNeitherEarlyNorInFailure)
{
    const char* const name = "interrupted";
    const uint32_t waitMs = 400;
    const int signals = 3;
    const ChildResult child = RunInChild(
        [&](ChildChannel& out) {
            std::string said;
            for (const bool timed : {true, false}) {
                KyNamedMutex holder(name);
                if (!holder.lock())
                    return 2;
                const auto start = std::chrono::steady_clock::now();
                bool taken = false;
                const std::string problem = lockwait::InterruptEachSleep(
                    [&] {
                        KyNamedMutex waiter(name);
                        return timed ? waiter.lock(waitMs) : waiter.lock();
                    },
                    lockwait::SemaphoreWaits(), signals,
                    [&] {
                        if (!timed)
                            holder.unlock();
                    },
                    taken);
                const long long waited = MillisSince(start);
                const std::string kind = timed ? "timed: " : "untimed: ";
                if (!problem.empty())
                    said += kind + problem;
                if (taken == timed)
                    said += kind + (taken ? "took a held lock; " : "failed; ");
                if (timed && waited < waitMs)
                    said += kind + "ended before its deadline; ";
            }
            out.Say(said);
            return 0;
        },
        c_lockWaitChildLimit);
    EXPECT_TRUE(child.Succeeded()) << child.output;
    EXPECT_EQ(child.output, "");
}

// A host that keeps its real-time signals blocked and reads them when it
// chooses (sigwaitinfo, a signalfd) finds every one it had queued still
// queued, in order, after timed waits in two of its threads, some ended at
// their deadline and some with the lock; and no signal's handler changed.
TEST_F(KyLockWaitTest, TheHostsQueuedSignalsStayQueuedAcrossTimedWaits)
{
    const ChildResult child = RunInChild(
        [](ChildChannel& out) {
            sigset_t realTime;
            sigemptyset(&realTime);
            for (int signal = SIGRTMIN; signal <= SIGRTMAX; ++signal)
                sigaddset(&realTime, signal);
            sigset_t before;
            if (pthread_sigmask(SIG_BLOCK, &realTime, &before) != 0)
                return 2;
            const auto dispositions = SignalDispositions();
            for (int signal = SIGRTMIN; signal <= SIGRTMAX; ++signal)
                for (int i = 0; i < c_queuedPerSignal; ++i) {
                    union sigval value {};
                    value.sival_int = signal * c_queuedPerSignal + i;
                    if (sigqueue(::getpid(), signal, value) != 0)
                        return 3;
                }
            KyNamedMutex heldByThisThread("queued-held");
            if (!heldByThisThread.lock())
                return 4;
            // Each thread its own free lock.
            auto waits = [](const char* freeName, std::string& problem) {
                KyNamedMutex held("queued-held"), free(freeName);
                for (int i = 0; i < c_timedRoundsEach && problem.empty(); ++i) {
                    if (held.lock(1))
                        problem = "took a held lock; ";
                    else if (!free.lock(1))
                        problem = "missed a free lock; ";
                    free.unlock();
                }
            };
            std::string problems[2];
            std::thread other(waits, "queued-free1", std::ref(problems[1]));
            waits("queued-free0", problems[0]);
            other.join();
            std::string said = problems[0] + problems[1];
            if (SignalDispositions() != dispositions)
                said += "a signal's handler changed; ";
            const struct timespec noWait {};
            for (int signal = SIGRTMIN; signal <= SIGRTMAX; ++signal) {
                sigset_t one;
                sigemptyset(&one);
                sigaddset(&one, signal);
                int kept = 0;
                siginfo_t info{};
                while (sigtimedwait(&one, &info, &noWait) == signal) {
                    if (info.si_value.sival_int != signal * c_queuedPerSignal + kept)
                        said += "signal " + std::to_string(signal) + " read back out of order; ";
                    ++kept;
                }
                if (kept != c_queuedPerSignal)
                    said += "signal " + std::to_string(signal) + ": " + std::to_string(kept) + " of " +
                            std::to_string(c_queuedPerSignal) + " still queued; ";
            }
            pthread_sigmask(SIG_SETMASK, &before, nullptr);
            out.Say(said);
            return 0;
        },
        c_lockWaitChildLimit);
    EXPECT_TRUE(child.Succeeded()) << child.output;
    EXPECT_EQ(child.output, "");
}

// A host that puts its own action on every real-time signal while a timed
// wait runs, a handler that asks for a restart or an ignore, never has that
// handler called by the wait, and the wait still ends at its deadline.
TEST_F(KyLockWaitTest, AHandlerTheHostInstallsMidWaitIsNeverCalled)
{
    const char* const name = "handled";
    const uint32_t waitMs = 300;
    const ChildResult child = RunInChild(
        [&](ChildChannel& out) {
            KyNamedMutex holder(name);
            if (!holder.lock())
                return 2;
            struct sigaction counting {};
            counting.sa_handler = CountingLockWaitHostHandler;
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
                    KyNamedMutex waiter(name);
                    const auto start = std::chrono::steady_clock::now();
                    if (waiter.lock(waitMs))
                        problem += "took a held lock; ";
                    if (MillisSince(start) < waitMs)
                        problem += "ended before its deadline; ";
                });
                // Once the wait sleeps in the kernel, the host takes its signals.
                PollUntil([&] { return waiterId != 0 && lockwait::SleepsIn(waiterId, lockwait::SemaphoreWaits()); },
                          c_lockWaitChildLimit);
                std::vector<struct sigaction> before(SIGRTMAX + 1);
                for (int signal = SIGRTMIN; signal <= SIGRTMAX; ++signal)
                    sigaction(signal, &host.first, &before[signal]);
                waiting.join();
                for (int signal = SIGRTMIN; signal <= SIGRTMAX; ++signal)
                    sigaction(signal, &before[signal], nullptr);
                if (g_lockWaitHostHandlerRuns != 0)
                    problem += "the host's handler ran " + std::to_string(g_lockWaitHostHandlerRuns) + " times; ";
                if (!problem.empty())
                    out.Say(std::string(host.second) + ": " + problem);
            }
            return 0;
        },
        c_lockWaitChildLimit);
    EXPECT_TRUE(child.Succeeded()) << child.output;
    EXPECT_EQ(child.output, "");
}

// A waiter that is stopped (a stop signal, a debugger) leaves the kernel's
// queue: the lock let go meanwhile goes to a taker that came later, and the
// waiter, continued, waits again and gets it after that one.
TEST_F(KyLockWaitTest, AStoppedWaiterKeepsNobodyFromAFreeLock)
{
    const char* const name = "stopped-waiter";
    KySemaphoreLock holder("mutex", name);
    ASSERT_TRUE(holder.Lock(true, 0));
    ChildProcess waiter(
        [name](ChildChannel& out) {
            KyNamedMutex mutex(name);
            if (!mutex.lock())
                return 1;
            out.Say("taken");
            return mutex.unlock() ? 0 : 2;
        },
        c_lockWaitChildLimit);
    ASSERT_TRUE(WaitUntil([&] { return Queued(holder) == 1; }, c_testWaitLimit, "the waiter to queue"));
    waiter.Kill(SIGSTOP);
    ASSERT_TRUE(WaitUntil([&] { return ProcessState(waiter.Pid()) == 'T'; }, c_testWaitLimit, "the waiter to stop"));
    holder.Unlock();
    EXPECT_EQ(TakesInChild(name, 500), 0) << "the stopped waiter kept the free lock";
    waiter.Kill(SIGCONT);
    EXPECT_TRUE(waiter.WaitFor("taken"));
    EXPECT_TRUE(waiter.Wait().Succeeded());
}

// A child that a holder forked without running a program inherits nothing
// that holds the lock: once the holder is killed the lock is free, while the
// child lives on.
TEST_F(KyLockWaitTest, AKilledHoldersForkedChildHoldsNothing)
{
    const char* const name = "forking-holder";
    const std::string grandchildFile = TempDir() + "/grandchild";
    int hold[2];
    ASSERT_EQ(pipe2(hold, O_CLOEXEC), 0);
    ChildProcess holder(
        [&](ChildChannel& out) {
            ::close(hold[1]);
            KyNamedMutex mutex(name);
            if (!mutex.lock())
                return 1;
            // Forked by hand, since the child is the holder's, as a program's
            // would be, not the test's: the holder is killed, so whoever adopts
            // the child reaps it, and the child bounds its own life instead of
            // a helper.
            const pid_t grandchild = fork();
            if (grandchild == 0) {
                // Lives until the test lets it go or its limit passes, with
                // every descriptor of its parent's but the one the test reads
                // its parent's words from.
                ::close(out.Fd());
                struct pollfd held = {hold[0], POLLIN, 0};
                const int limitMs = static_cast<int>(c_lockWaitChildLimit.count());
                while (::poll(&held, 1, limitMs) < 0 && errno == EINTR) {
                }
                _exit(0);
            }
            std::ofstream(grandchildFile) << grandchild;
            out.Say("locked");
            pause();
            return 0;
        },
        c_lockWaitChildLimit);
    ::close(hold[0]);
    ASSERT_TRUE(holder.WaitFor("locked"));
    pid_t grandchild = 0;
    std::ifstream(grandchildFile) >> grandchild;
    ASSERT_GT(grandchild, 0);
    EXPECT_EQ(TakesInChild(name, 0), 1);
    holder.Kill(SIGKILL);
    EXPECT_EQ(holder.Wait().signal, SIGKILL);
    EXPECT_EQ(kill(grandchild, 0), 0) << "the forked child is gone";
    EXPECT_EQ(TakesInChild(name, 1000), 0) << "the forked child kept the lock";
    ::close(hold[1]);
}

// A link at a lock's file, to a file elsewhere or to another lock's file, is
// refused at once, timed or not, by every lock that reaches the file: two
// names never share one lock, and nothing a link names is written.
TEST_F(KyLockWaitTest, ALinkAtALocksFileIsRefused)
{
    const char* const name = "linked";
    const std::string mutexFile = m_lockDir + "/" + KyLockPath::FileNameFor("mutex", name);
    const std::string semaphoreFile = m_lockDir + "/" + KyLockPath::FileNameFor("semaphore", name);
    const std::string otherMutexFile = m_lockDir + "/" + KyLockPath::FileNameFor("mutex", "other");
    const std::string elsewhere = TempDir() + "/elsewhere";
    struct Case {
        const char* what;
        std::function<bool()> plant;
        std::function<bool()> otherLock;  // the lock whose file the link shares; null: none
    } cases[] = {
        {"a symbolic link to a file elsewhere", [&] { return symlink(elsewhere.c_str(), mutexFile.c_str()) == 0; },
         nullptr},
        {"the same name's semaphore's file",
         [&] { return KyNamedSemaphore(name).lock(0) && link(semaphoreFile.c_str(), mutexFile.c_str()) == 0; },
         [name] { return KyNamedSemaphore(name).lock(0); }},
        {"another mutex's file",
         [&] { return KyNamedMutex("other").lock(0) && link(otherMutexFile.c_str(), mutexFile.c_str()) == 0; },
         [] { return KyNamedMutex("other").lock(0); }},
        {"its own file, linked at another mutex's name",
         [&] { return KyNamedMutex(name).lock(0) && link(mutexFile.c_str(), otherMutexFile.c_str()) == 0; },
         [] { return KyNamedMutex("other").lock(0); }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        for (const std::string& file : {mutexFile, semaphoreFile, otherMutexFile})
            ::unlink(file.c_str());
        std::ofstream(elsewhere) << "keep";
        ASSERT_TRUE(c.plant());
        const ChildResult child = RunInChild(
            [&](ChildChannel& out) {
                KyNamedMutex mutex(name);
                out.Say(std::string(mutex.lock(200) ? "timed taken; " : "") + (mutex.lock() ? "untimed taken; " : ""));
                if (c.otherLock && c.otherLock())
                    out.Say("other taken; ");
                return 0;
            },
            c_lockWaitChildLimit);
        EXPECT_TRUE(child.Succeeded()) << "a refused lock waited";
        EXPECT_EQ(child.output, "");
        std::string content;
        std::getline(std::ifstream(elsewhere), content);
        EXPECT_EQ(content, "keep");
    }
}

}  // namespace
