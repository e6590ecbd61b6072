#include <atomic>
#include <chrono>
#include <cstdlib>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include <fcntl.h>
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include "host/FlockFile.h"
#include "tests/support/ChildProcess.h"
#include "tests/support/SimFixture.h"
#include "tests/support/WaitUntil.h"
#include "util/KyNamedMutex.h"
#include "util/KyNamedSemaphore.h"
#include "util/standin/KyLockFile.h"
#include "util/standin/KyNamedMutexImpl.h"

namespace {

class KyNamedMutexTest : public SimFixture {
protected:
    void SetUp() override
    {
        SimFixture::SetUp();
        m_lockDir = TempDir() + "/locks";
        setenv("ORA_LOCK_DIR", m_lockDir.c_str(), 1);
    }
    void TearDown() override
    {
        unsetenv("ORA_LOCK_DIR");
        SimFixture::TearDown();
    }

    // A child that tries the lock once within waitMs: 0 taken, 1 not.
    static int TryInChild(const char* name, uint32_t waitMs)
    {
        return RunInChild([=](ChildChannel&) {
                   KyNamedMutex other(name);
                   return other.lock(waitMs) ? 0 : 1;
               })
            .exitCode;
    }

    std::string m_lockDir;
};

TEST_F(KyNamedMutexTest, SecondProcessWaitsForTheHolder)
{
    KyNamedMutex mutex("OraUserName_5");
    ASSERT_TRUE(mutex.lock());
    EXPECT_EQ(TryInChild("OraUserName_5", 50), 1);
    EXPECT_EQ(TryInChild("OraUserName_6", 50), 0);
    ASSERT_TRUE(mutex.unlock());
    EXPECT_EQ(TryInChild("OraUserName_5", 50), 0);
}

TEST_F(KyNamedMutexTest, KernelReleasesTheLockOfADeadOrExitedHolder)
{
    for (const bool killIt : {true, false}) {
        ChildProcess holder([killIt](ChildChannel& out) {
            KyNamedMutex mutex("held");
            if (!mutex.lock())
                return 2;
            out.Say("locked");
            if (killIt)
                pause();
            return 0;  // exits still holding
        });
        ASSERT_TRUE(holder.WaitFor("locked"));
        if (killIt) {
            KyNamedMutex mutex("held");
            EXPECT_FALSE(mutex.lock(20));
            holder.Kill(SIGKILL);
            EXPECT_EQ(holder.Wait().signal, SIGKILL);
        } else {
            EXPECT_TRUE(holder.Wait().Succeeded());
        }
        KyNamedMutex mutex("held");
        EXPECT_TRUE(mutex.lock(1000)) << (killIt ? "killed" : "exited");
    }
}

// A forked child's copy of a held mutex is the parent's hold, not the
// child's: through it the child neither takes the lock (its file is opened
// anew, not shared with the parent's) nor releases it.
TEST_F(KyNamedMutexTest, ForkedCopyOfAHolderNeitherTakesNorReleases)
{
    KyNamedMutex mutex("OraCopied");
    ASSERT_TRUE(mutex.lock());
    const ChildResult copy = RunInChild([&mutex](ChildChannel& out) {
        const bool released = mutex.unlock();
        const bool taken = mutex.lock(20);
        out.Say(std::string(taken ? "taken " : "") + (released ? "released" : ""));
        return taken || released ? 1 : 0;
    });
    EXPECT_TRUE(copy.Succeeded()) << copy.output;
    EXPECT_EQ(TryInChild("OraCopied", 20), 1) << "another process took the held lock";
    EXPECT_EQ(mutex.getLockCnt(), 1);
    ASSERT_TRUE(mutex.unlock());
    EXPECT_EQ(TryInChild("OraCopied", 20), 0);
}

TEST_F(KyNamedMutexTest, LevelsNestAndDestructionReleases)
{
    KyNamedMutex other("nested");
    {
        KyNamedMutex mutex("nested");
        ASSERT_TRUE(mutex.lock());
        ASSERT_TRUE(mutex.lock(0));
        EXPECT_EQ(mutex.getLockCnt(), 2);
        EXPECT_TRUE(mutex.unlock());
        EXPECT_EQ(mutex.getLockCnt(), 1);
        EXPECT_FALSE(other.lock(0));  // one level still held
        ASSERT_TRUE(mutex.lock());
    }
    EXPECT_TRUE(other.lock(0));  // destroyed while held: released
    EXPECT_TRUE(other.unlock());
    EXPECT_FALSE(other.unlock());
    EXPECT_EQ(other.getLockCnt(), 0);
}

// A lock held for ever: the waiter is back at its deadline, within a bound
// that a timer or a try late by a second would break.
TEST_F(KyNamedMutexTest, WaitIsBoundedByTheGivenTime)
{
    const long long waitMs = 100, lateBoundMs = 200;
    KyNamedMutex holder("timed");
    ASSERT_TRUE(holder.lock());
    KyNamedMutex waiter("timed");
    const auto start = std::chrono::steady_clock::now();
    EXPECT_FALSE(waiter.lock(waitMs));
    const auto waited =
        std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::steady_clock::now() - start).count();
    EXPECT_GE(waited, waitMs);
    EXPECT_LT(waited, waitMs + lateBoundMs);
}

// Every taker passes the gate, so while another holds it a waiter gets no
// lock, free or not, and gets it once the gate is let go.
TEST_F(KyNamedMutexTest, AHeldGateKeepsAWaiterFromAFreeLock)
{
    const char* const name = "gated";
    const long long waitMs = 50;
    FlockFile gate;
    ASSERT_TRUE(gate.Open(AT_FDCWD, KyLockFile::GatePathFor(KyLockFile::PathFor("mutex", name)), 0600, O_RDONLY,
                          FlockFile::Owner::eAnyone));
    ASSERT_TRUE(gate.Take(LOCK_EX | LOCK_NB));
    KyNamedMutex waiter(name);
    const auto start = std::chrono::steady_clock::now();
    EXPECT_FALSE(waiter.lock(waitMs));
    EXPECT_GE(std::chrono::steady_clock::now() - start, std::chrono::milliseconds(waitMs));
    EXPECT_EQ(waiter.getLockCnt(), 0);
    EXPECT_EQ(TryInChild(name, 0), 1) << "a taker passed the held gate";
    gate.Release();
    EXPECT_TRUE(waiter.lock(0));
    EXPECT_EQ(TryInChild(name, 0), 1);
}

// Holders that take the lock in a loop, two threads and two processes, each
// holding it for two milliseconds' work and coming back for it at once, let
// it go many times while another waits: the waiter gets it within its wait,
// each time. At each release the gate goes to whichever of its four waiters
// looks first, so the waiter has one chance in four at every release and
// some two hundred releases within its wait (a hundred on a loaded machine):
// a miss in the whole test has odds below one in 10^10. A holder that could
// come back past the gate would win nearly every release, and the waiter
// would miss one wait in fifty or more: all 300 taken has odds about one in
// a thousand.
TEST_F(KyNamedMutexTest, ATimedWaiterGetsTheLockThatLoopingHoldersLetGo)
{
    const char* const name = "contended";
    const uint32_t waitMs = 500;
    const int waits = 300, holderThreads = 2, holderProcesses = 2;
    const auto work = [] {
        const auto done = std::chrono::steady_clock::now() + std::chrono::milliseconds(2);
        while (std::chrono::steady_clock::now() < done) {
        }
    };
    // The processes first, while this one has no other thread.
    std::vector<std::unique_ptr<ChildProcess>> processes;
    for (int i = 0; i < holderProcesses; ++i) {
        processes.emplace_back(new ChildProcess(
            [&](ChildChannel& out) {
                KyNamedMutex mutex(name);
                for (bool first = true; mutex.lock(); first = false) {
                    if (first)
                        out.Say("holding");
                    work();
                    mutex.unlock();
                }
                return 1;
            },
            c_testWaitLimit));
    }
    std::atomic<bool> stop{false};
    std::atomic<long> taken{0};
    std::vector<std::thread> threads;
    for (int i = 0; i < holderThreads; ++i) {
        threads.emplace_back([&] {
            KyNamedMutex mutex(name);
            while (!stop && mutex.lock()) {
                ++taken;
                work();
                mutex.unlock();
            }
        });
    }
    bool holding = WaitUntil([&] { return taken > 100; }, c_testWaitLimit, "the threads to take the lock in turn");
    for (auto& process : processes)
        holding = holding && process->WaitFor("holding");
    int got = 0;
    if (holding) {
        for (int i = 0; i < waits; ++i) {
            KyNamedMutex waiter(name);
            if (waiter.lock(waitMs)) {
                ++got;
                waiter.unlock();
            }
        }
    }
    stop = true;
    for (auto& thread : threads)
        thread.join();
    for (auto& process : processes)
        process->Kill(SIGKILL);
    EXPECT_TRUE(holding) << "a holder process never took the lock";
    EXPECT_EQ(got, waits) << "the holder threads took it " << taken << " times meanwhile";
}

TEST_F(KyNamedMutexTest, NamesMapToFilesInsideAnOwnerOnlyDirectory)
{
    struct Case {
        const char* name;
        const char* file;
    };
    const Case cases[] = {
        {"OraUserName_5", "mutex.OraUserName_5.lock"},
        {"../../etc/passwd", "mutex.%2E%2E%2F%2E%2E%2Fetc%2Fpasswd.lock"},
        {"a/b", "mutex.a%2Fb.lock"},
        {"a%2Fb", "mutex.a%252Fb.lock"},
        {"", "mutex..lock"},
    };
    for (const Case& c : cases)
        EXPECT_EQ(KyLockFile::FileNameFor("mutex", c.name), c.file);
    const std::string longName(1000, '/');
    const std::string file = KyLockFile::FileNameFor("mutex", longName);
    EXPECT_LT(file.size(), 255u);
    EXPECT_EQ(file.find('/'), std::string::npos);
    EXPECT_NE(file, KyLockFile::FileNameFor("mutex", longName + "x"));

    KyNamedMutex mutex("../escape");
    ASSERT_TRUE(mutex.lock());
    EXPECT_EQ(KyNamedMutex::Impl::Path(mutex).rfind(m_lockDir + "/", 0), 0u);
    struct stat st;
    ASSERT_EQ(stat(m_lockDir.c_str(), &st), 0);
    EXPECT_EQ(st.st_mode & 0777, 0700u);
    EXPECT_NE(access((TempDir() + "/escape").c_str(), F_OK), 0);
}

TEST_F(KyNamedMutexTest, ForeignOrLinkedLockDirectoryIsRefused)
{
    const std::string target = TempDir() + "/elsewhere";
    ASSERT_EQ(mkdir(target.c_str(), 0700), 0);
    ASSERT_EQ(symlink(target.c_str(), m_lockDir.c_str()), 0);
    KyNamedMutex mutex("linked");
    EXPECT_FALSE(mutex.lock(0));
    EXPECT_TRUE(KyNamedMutex::Impl::Path(mutex).empty());
}

TEST_F(KyNamedMutexTest, ArmedFaultFailsTheLock)
{
    Sim().Fail(call::KyNamedMutex::lock, 1);
    KyNamedMutex mutex("faulty");
    EXPECT_FALSE(mutex.lock());
    EXPECT_EQ(mutex.getLockCnt(), 0);
    EXPECT_TRUE(mutex.lock());
}

TEST_F(KyNamedMutexTest, SemaphoreExcludesOtherProcessesOnItsOwnNames)
{
    KyNamedSemaphore semaphore("KyOraChannelInfo");
    ASSERT_TRUE(semaphore.lock());
    EXPECT_EQ(TryInChild("KyOraChannelInfo", 20), 0);  // a mutex of the same name is another lock
    const ChildResult result = RunInChild([](ChildChannel&) {
        KyNamedSemaphore other("KyOraChannelInfo");
        return other.lock(20) ? 0 : 1;
    });
    EXPECT_EQ(result.exitCode, 1);
    EXPECT_TRUE(semaphore.unlock());
}

}  // namespace
