#include <atomic>
#include <chrono>
#include <cstdlib>
#include <string>
#include <thread>

#include <gtest/gtest.h>
#include <signal.h>
#include <sys/stat.h>
#include <unistd.h>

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

TEST_F(KyNamedMutexTest, WaitIsBoundedByTheGivenTime)
{
    KyNamedMutex holder("timed");
    ASSERT_TRUE(holder.lock());
    KyNamedMutex waiter("timed");
    const auto start = std::chrono::steady_clock::now();
    EXPECT_FALSE(waiter.lock(100));
    const auto waited =
        std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::steady_clock::now() - start).count();
    EXPECT_GE(waited, 100);
    EXPECT_LT(waited, 2000);
}

// Two threads that take the lock in a loop, each holding it for two
// milliseconds' work, let it go many times while a third waits: the waiter
// gets it within its wait, each time, though the one that let it go comes
// back for it at once.
TEST_F(KyNamedMutexTest, ATimedWaiterGetsTheLockThatLoopingHoldersLetGo)
{
    const char* const name = "contended";
    const uint32_t waitMs = 100;
    const int waits = 30;
    const auto work = std::chrono::milliseconds(2);
    std::atomic<bool> stop{false};
    std::atomic<long> taken{0};
    auto holdInALoop = [&] {
        KyNamedMutex mutex(name);
        while (!stop && mutex.lock()) {
            ++taken;
            const auto done = std::chrono::steady_clock::now() + work;
            while (std::chrono::steady_clock::now() < done) {
            }
            mutex.unlock();
        }
    };
    std::thread first(holdInALoop), second(holdInALoop);
    int got = 0;
    if (WaitUntil([&] { return taken > 100; }, c_testWaitLimit, "the holders to take the lock in turn")) {
        for (int i = 0; i < waits; ++i) {
            KyNamedMutex waiter(name);
            if (waiter.lock(waitMs)) {
                ++got;
                waiter.unlock();
            }
        }
    }
    stop = true;
    first.join();
    second.join();
    EXPECT_EQ(got, waits) << "the holders took it " << taken << " times meanwhile";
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
