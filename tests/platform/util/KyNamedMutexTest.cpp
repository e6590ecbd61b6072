#include <atomic>
#include <chrono>
#include <cstdlib>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include <gtest/gtest.h>
#include <signal.h>
#include <sys/stat.h>
#include <unistd.h>

#include "tests/support/ChildProcess.h"
#include "tests/support/SimFixture.h"
#include "tests/support/WaitUntil.h"
#include "util/KyNamedMutex.h"
#include "util/KyNamedSemaphore.h"
#include "util/standin/KyLockPath.h"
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

// Holders that take the lock in a loop, four threads and four processes, each
// holding it for two milliseconds' work and coming back for it at once, let
// it go many times while another waits: the waiter gets it within its wait,
// each time. The kernel hands the lock at each release to the taker that has
// waited longest, so a holder coming back queues behind the waiter, which
// waits for at most the eight ahead of it, some sixteen milliseconds of a
// 500 ms wait. A lock that a holder coming back could take past the queue
// would be won by the holders at nearly every release.
TEST_F(KyNamedMutexTest, ATimedWaiterGetsTheLockThatLoopingHoldersLetGo)
{
    const char* const name = "contended";
    const uint32_t waitMs = 500;
    const int waits = 300, holderThreads = 4, holderProcesses = 4;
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
        EXPECT_EQ(KyLockPath::FileNameFor("mutex", c.name), c.file);
    const std::string longName(1000, '/');
    const std::string file = KyLockPath::FileNameFor("mutex", longName);
    EXPECT_LT(file.size(), 255u);
    EXPECT_EQ(file.find('/'), std::string::npos);
    EXPECT_NE(file, KyLockPath::FileNameFor("mutex", longName + "x"));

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
