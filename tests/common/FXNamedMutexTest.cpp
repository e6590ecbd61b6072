/*
 * Exercises the named mutex over a simulated lock layer and in real child processes. It covers how
 * a wait time reaches the underlying lock, when the owning thread and hold count are recorded or
 * left alone, how a name with a NUL inside is refused before any lock call, and that a hold ends
 * when its object is destroyed or the holding process dies. The fixture sets ORA_LOCK_DIR before
 * each test and reads back the lock calls the simulation recorded.
 */
#include <cstdlib>
#include <functional>
#include <string>

#include <gtest/gtest.h>
#include <signal.h>
#include <unistd.h>

#include "common/FXNamedMutex.h"
#include "tests/support/ChildProcess.h"
#include "tests/support/SimFixture.h"
#include "util/FXString.h"
#include "util/KyNamedMutex.h"

namespace {

// The ways to take a lock, each true when it took it.
struct TakeWay {
    const char* name;
    std::function<bool(FXNamedMutex&)> take;
};
const TakeWay c_takeWays[] = {
    {"Lock",
     [](FXNamedMutex& m) {
         m.Lock();
         // Lock returns nothing, so this entry reports success through the hold count.
         return m.GetLockCount() > 0;
     }},
    {"TryLock", [](FXNamedMutex& m) { return m.TryLock(); }},
    {"TryLock with a wait", [](FXNamedMutex& m) { return m.TryLock(CTimeInterval::FromMilliseconds(50)); }},
};

class FXNamedMutexTest : public SimFixture {
protected:
    void SetUp() override
    {
        SimFixture::SetUp();
        // Sets ORA_LOCK_DIR to a folder named locks through the fixture, before any mutex in the
        // test is made.
        UseFolder("ORA_LOCK_DIR", "locks");
    }
    std::vector<std::string> LockWaits() const
    {
        std::vector<std::string> waits;
        // Each recorded lock call yields its second argument as the wait; a call made with one
        // argument is listed as "forever".
        for (const auto& call : sim::Simulation::Get().CallsTo(call::KyNamedMutex::lock))
            waits.push_back(call.args.size() > 1 ? call.args[1] : "forever");
        return waits;
    }
};

TEST_F(FXNamedMutexTest, TryLockWaitsWholeMilliseconds)
{
    FXNamedMutex mutex("OraUserName_1");
    ASSERT_TRUE(mutex.TryLock(CTimeInterval(25000)));
    mutex.Unlock();
    ASSERT_TRUE(mutex.TryLock(CTimeInterval(9999)));
    mutex.Unlock();
    ASSERT_TRUE(mutex.TryLock());
    mutex.Unlock();
    // 25000 becomes 2 and 9999 becomes 0, so the interval is divided down with the remainder
    // dropped, not rounded; a TryLock without a wait passes 1.
    EXPECT_EQ(LockWaits(), (std::vector<std::string>{"2", "0", "1"}));
}

TEST_F(FXNamedMutexTest, EverySuccessfulTakeRecordsTheTakingThread)
{
    // The same owner and count checks run for Lock, TryLock and the timed TryLock.
    for (const TakeWay& c : c_takeWays) {
        SCOPED_TRACE(c.name);
        FXNamedMutex mutex("taken");
        ASSERT_TRUE(c.take(mutex));
        EXPECT_EQ(mutex.GetLockOwner(), GetCurrentThreadId());
        EXPECT_EQ(mutex.GetLockCount(), 1);
        mutex.Unlock();
        // Unlocking the only level sets the owner back to 0, the value it has before any take.
        EXPECT_EQ(mutex.GetLockOwner(), 0);
    }
}

TEST_F(FXNamedMutexTest, OwnerFollowsTheOuterLevel)
{
    FXNamedMutex mutex("owner");
    EXPECT_EQ(mutex.GetLockOwner(), 0);
    mutex.Lock();
    mutex.Lock();
    EXPECT_EQ(mutex.GetLockOwner(), GetCurrentThreadId());
    // After the first of two Unlocks the count is 1 and the owner stays set; only the last Unlock
    // clears it.
    mutex.Unlock();
    EXPECT_EQ(mutex.GetLockCount(), 1);
    EXPECT_EQ(mutex.GetLockOwner(), GetCurrentThreadId());
    mutex.Unlock();
    EXPECT_EQ(mutex.GetLockOwner(), 0);
    EXPECT_EQ(mutex.GetLockCount(), 0);
}

TEST_F(FXNamedMutexTest, FailedLocksRecordNoOwner)
{
    FXNamedMutex holder("busy");
    holder.Lock();
    FXNamedMutex other("busy");
    // A second object with the same name cannot take a lock another object holds, and neither
    // failed attempt sets its owner.
    EXPECT_FALSE(other.TryLock());
    EXPECT_FALSE(other.TryLock(CTimeInterval::FromMilliseconds(5)));
    EXPECT_EQ(other.GetLockOwner(), 0);

    // A refused attempt by a holder keeps the owner it recorded.
    Sim().Fail(call::KyNamedMutex::lock, 0);
    // With the simulated lock call made to fail, the holder's TryLock fails and keeps the owner
    // and count it already had.
    EXPECT_FALSE(holder.TryLock());
    EXPECT_EQ(holder.GetLockOwner(), GetCurrentThreadId());
    EXPECT_EQ(holder.GetLockCount(), 1);

    FXNamedMutex failing("refused");
    // The lock call still fails here, so Lock on a new mutex records neither owner nor count.
    failing.Lock();
    EXPECT_EQ(failing.GetLockOwner(), 0);
    EXPECT_EQ(failing.GetLockCount(), 0);
}

// A name from an outside text with a NUL inside reaches the lock cut at the
// NUL, as the name of another lock: it takes none.
TEST_F(FXNamedMutexTest, ANameWithANulInsideTakesNoLock)
{
    const std::string cut = "nLOGBACKUPTODISK_ORCL";
    for (const TakeWay& c : c_takeWays) {
        SCOPED_TRACE(c.name);
        // Resets the simulation so the lock call count below covers this way only.
        Sim().Reset();
        FXNamedMutex mutex(cut + std::string("\0X", 2));
        EXPECT_FALSE(c.take(mutex));
        EXPECT_EQ(mutex.GetLockCount(), 0);
        EXPECT_EQ(mutex.GetLockOwner(), 0);
        // No lock call is made: the name is refused before it reaches the lock layer.
        EXPECT_EQ(Sim().Count(call::KyNamedMutex::lock), 0u);
        // This Unlock runs on a mutex that holds nothing.
        mutex.Unlock();
        // The lock the part before the NUL names stays free.
        KyNamedMutex named(cut.c_str());
        // Taking the cut name directly succeeds, so the refused name left the lock of the text
        // before the NUL free.
        EXPECT_TRUE(named.lock(0u));
        named.unlock();
    }
}

TEST_F(FXNamedMutexTest, DestroyingAHeldMutexEndsTheHold)
{
    {
        FXNamedMutex mutex("OraUserName_9");
        mutex.Lock();
    }
    // Another process can take it now.
    const ChildResult result = RunInChild([](ChildChannel&) {
        FXNamedMutex mutex("OraUserName_9");
        return mutex.TryLock(CTimeInterval::FromMilliseconds(500)) ? 0 : 1;
    });
    EXPECT_TRUE(result.Succeeded());
}

TEST_F(FXNamedMutexTest, AProcessKilledWhileHoldingFreesTheMutex)
{
    ChildProcess holder([](ChildChannel& out) {
        FXNamedMutex mutex("OraUserName_3");
        mutex.Lock();
        out.Say("locked");
        // Keeps the child holding the lock until it is killed.
        pause();
        return 0;
    });
    ASSERT_TRUE(holder.WaitFor("locked"));
    FXNamedMutex mutex("OraUserName_3");
    // The 20 ms attempt fails while the child still holds the lock.
    EXPECT_FALSE(mutex.TryLock(CTimeInterval::FromMilliseconds(20)));
    holder.Kill(SIGKILL);
    EXPECT_EQ(holder.Wait().signal, SIGKILL);
    // After SIGKILL, with no destructor run in the child, the lock is free within a second and
    // this thread becomes its owner.
    EXPECT_TRUE(mutex.TryLock(CTimeInterval::FromMilliseconds(1000)));
    EXPECT_EQ(mutex.GetLockOwner(), GetCurrentThreadId());
}

}  // namespace
