/*
 * Checks KySemaphoreLock, a lock shared between processes through a System V semaphore whose id it
 * publishes in a lock file. The helpers look at the kernel object directly through semctl: whether
 * it still exists, how many processes are blocked on it, and which id the file names. Child
 * processes take the lock alongside the test, so the tests can check arrival order, a killed
 * holder, a forked copy, forged records, a symbolic link at the file's name and bounded waits.
 */
#include <chrono>
#include <cstdint>
#include <cstdlib>
#include <fstream>
#include <memory>
#include <string>
#include <vector>

#include <fcntl.h>
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/sem.h>
#include <sys/stat.h>
#include <unistd.h>

#include "tests/support/ChildProcess.h"
#include "tests/support/SimFixture.h"
#include "tests/support/WaitUntil.h"
#include "util/standin/KySemaphoreLock.h"

namespace {

const char* const c_name = "KyOraChannelInfo";

// GETVAL fails once the id is removed, so a value of 0 or more means the object still exists; a
// negative id is rejected before any call.
bool ObjectExists(int id) { return id >= 0 && semctl(id, 0, GETVAL) >= 0; }

// The id the lock file publishes (after its magic number), -1 when none.
int PublishedId(const std::string& path)
{
    // The second 32-bit word follows the magic word. A missing file reads nothing, and the -1
    // stays in place.
    int32_t head[2] = {0, -1};
    std::ifstream(path, std::ios::binary).read(reinterpret_cast<char*>(head), sizeof head);
    return head[1];
}

// GETNCNT counts the processes blocked until the value rises, which here are children stuck in
// their take.
int Waiters(int id) { return semctl(id, 0, GETNCNT); }

// Polls until `id` has `count` waiters (a child blocked in its take).
bool WaitForWaiters(int id, int count)
{
    // The ten-second bound makes a lock that never queues its waiter fail the test instead of
    // hanging it.
    return PollUntil([id, count] { return Waiters(id) == count; }, std::chrono::seconds(10));
}

class KySemaphoreLockTest : public SimFixture {
protected:
    void SetUp() override
    {
        SimFixture::SetUp();
        UseFolder("ORA_LOCK_DIR", "locks");
    }

    // A child that takes the lock, adds `word` to the journal while it holds
    // it and lets it go.
    static ChildProcess::Body TakeAndWrite(const std::string& journal, const std::string& word)
    {
        // Exit codes are 1 when the take fails, 2 when the journal write or the release fails, and
        // 0 otherwise. A wait of 0 blocks without a limit, as the children counted as waiters
        // show.
        return [journal, word](ChildChannel&) {
            KySemaphoreLock lock("semaphore", c_name);
            if (!lock.Lock(true, 0))
                return 1;
            // O_APPEND keeps the lines of several children from overwriting one another.
            const int fd = open(journal.c_str(), O_WRONLY | O_CREAT | O_APPEND, 0600);
            const std::string line = word + "\n";
            const bool written = fd >= 0 && write(fd, line.data(), line.size()) == static_cast<ssize_t>(line.size());
            if (fd >= 0)
                close(fd);
            return written && lock.Unlock() ? 0 : 2;
        };
    }
};

TEST_F(KySemaphoreLockTest, KernelObjectLivesOnlyWhileInUse)
{
    KySemaphoreLock lock("semaphore", c_name);
    ASSERT_TRUE(lock.Lock(true, 0));
    const int id = lock.HeldId();
    ASSERT_TRUE(ObjectExists(id));
    struct stat st;
    // lstat is used so that a link at the name would show instead of its target.
    ASSERT_EQ(lstat(lock.Path().c_str(), &st), 0);
    EXPECT_TRUE(S_ISREG(st.st_mode));
    EXPECT_EQ(st.st_mode & 0777, 0600u);
    struct semid_ds ds;
    // semctl's IPC_STAT needs a semun-shaped union that the caller defines.
    union {
        int val;
        struct semid_ds* buf;
    } arg;
    arg.buf = &ds;
    ASSERT_EQ(semctl(id, 0, IPC_STAT, arg), 0);
    EXPECT_EQ(ds.sem_perm.mode & 0777, 0600u);

    // Levels nest; the last release with nobody waiting removes the object.
    ASSERT_TRUE(lock.Lock(false, 0));
    EXPECT_TRUE(lock.Unlock());
    EXPECT_TRUE(ObjectExists(id));
    EXPECT_TRUE(lock.Unlock());
    EXPECT_FALSE(lock.Unlock());
    EXPECT_FALSE(ObjectExists(id));
    // The same object takes the lock again on a new kernel object.
    ASSERT_TRUE(lock.Lock(false, 0));
    EXPECT_TRUE(ObjectExists(lock.HeldId()));
}

TEST_F(KySemaphoreLockTest, WaitersTakeTheLockInTheOrderTheyCame)
{
    KySemaphoreLock holder("semaphore", c_name);
    ASSERT_TRUE(holder.Lock(true, 0));
    const int id = holder.HeldId();
    const std::string journal = TempDir() + "/journal";
    std::vector<std::unique_ptr<ChildProcess>> children;
    const std::vector<std::string> words = {"first", "second", "third", "fourth"};
    for (const std::string& word : words) {
        children.push_back(std::make_unique<ChildProcess>(TakeAndWrite(journal, word)));
        // Each child starts only after the one before is counted as blocked, which fixes the order
        // of arrival that the journal must repeat.
        ASSERT_TRUE(WaitForWaiters(id, static_cast<int>(children.size())));
    }
    EXPECT_TRUE(holder.Unlock());
    for (auto& child : children)
        EXPECT_TRUE(child->Wait().Succeeded());
    std::ifstream in(journal);
    std::vector<std::string> order;
    for (std::string word; in >> word;)
        order.push_back(word);
    EXPECT_EQ(order, words);
}

TEST_F(KySemaphoreLockTest, KilledHolderHandsTheLockToAWaiter)
{
    // The holder prints its id once it holds the lock, then pauses forever, so WaitFor("\n")
    // proves the lock is held.
    ChildProcess holder([](ChildChannel& out) {
        KySemaphoreLock lock("semaphore", c_name);
        if (!lock.Lock(true, 0))
            return 1;
        out.Say(std::to_string(lock.HeldId()) + "\n");
        pause();
        return 0;
    });
    ASSERT_TRUE(holder.WaitFor("\n"));
    KySemaphoreLock probe("semaphore", c_name);
    EXPECT_FALSE(probe.Lock(false, 20));
    const std::string journal = TempDir() + "/journal";
    ChildProcess waiter(TakeAndWrite(journal, "taken"));
    // The waiter is found blocked on the id the lock file publishes, not on any id of the probe's
    // own.
    ASSERT_TRUE(WaitForWaiters(PublishedId(probe.Path()), 1));
    // After SIGKILL none of the holder's code runs, so the handover cannot come from its Unlock or
    // its destructor.
    holder.Kill(SIGKILL);
    EXPECT_EQ(holder.Wait().signal, SIGKILL);
    EXPECT_TRUE(waiter.Wait().Succeeded());
    std::string word;
    std::ifstream(journal) >> word;
    EXPECT_EQ(word, "taken");
    EXPECT_TRUE(probe.Lock(false, 1000));
}

TEST_F(KySemaphoreLockTest, ForkedCopyOfAHolderReleasesNothing)
{
    KySemaphoreLock lock("semaphore", c_name);
    ASSERT_TRUE(lock.Lock(true, 0));
    // The child is a copy of this process holding the same lock object; its Unlock must fail,
    // which the exit code 0 reports.
    const ChildResult copy = RunInChild([&lock](ChildChannel&) {
        // Its unlock and its destructor leave the parent's hold alone.
        return lock.Unlock() ? 1 : 0;
    });
    EXPECT_TRUE(copy.Succeeded());
    // A separate process must still fail to take the lock within 20, which proves the parent's
    // hold outlived the copy.
    const ChildResult other = RunInChild([](ChildChannel&) {
        KySemaphoreLock lock("semaphore", c_name);
        return lock.Lock(false, 20) ? 1 : 0;
    });
    EXPECT_TRUE(other.Succeeded()) << "a third process took the held lock";
    EXPECT_EQ(lock.Count(), 1);
}

TEST_F(KySemaphoreLockTest, ForgedOrStaleRecordIsNotWaitedOn)
{
    // An object of ours the file did not make, closed at 0: waiting on it would hang.
    const int foreign = semget(IPC_PRIVATE, 1, IPC_CREAT | 0600);
    ASSERT_GE(foreign, 0);
    std::string path;
    {
        KySemaphoreLock lock("semaphore", c_name);
        path = lock.Path();
        ASSERT_FALSE(path.empty());
    }
    struct Case {
        const char* what;
        int64_t created;
    };
    // The record is a 4-byte magic word, a 4-byte id and an 8-byte creation time. One row gives a
    // time that is not the foreign object's, the other gives 0.
    for (const Case& c : {Case{"creation time of another object", 1}, Case{"no creation time", 0}}) {
        SCOPED_TRACE(c.what);
        {
            std::ofstream file(path, std::ios::binary | std::ios::trunc);
            const uint32_t magic = 0x4B595331;
            const int32_t id = foreign;
            file.write(reinterpret_cast<const char*>(&magic), sizeof magic);
            file.write(reinterpret_cast<const char*>(&id), sizeof id);
            file.write(reinterpret_cast<const char*>(&c.created), sizeof c.created);
        }
        KySemaphoreLock lock("semaphore", c_name);
        // The lock must turn down the forged id and take a new object; waiting on the foreign one,
        // which stays at 0, would never end.
        ASSERT_TRUE(lock.Lock(false, 1000));
        EXPECT_NE(lock.HeldId(), foreign);
        EXPECT_TRUE(lock.Unlock());
    }
    // The foreign value is still 0, so the lock never posted to an object it did not make;
    // IPC_RMID then removes it.
    EXPECT_EQ(semctl(foreign, 0, GETVAL), 0);
    EXPECT_EQ(semctl(foreign, 0, IPC_RMID), 0);
}

TEST_F(KySemaphoreLockTest, LinkInPlaceOfTheFileIsRefused)
{
    std::string path;
    {
        KySemaphoreLock lock("semaphore", c_name);
        path = lock.Path();
    }
    ASSERT_FALSE(path.empty());
    const std::string target = TempDir() + "/target";
    std::ofstream(target) << "keep";
    ASSERT_EQ(symlink(target.c_str(), path.c_str()), 0);
    KySemaphoreLock lock("semaphore", c_name);
    // The refused lock leaves no hold behind, and the link target keeps its "keep" text, so
    // nothing was written through the link.
    EXPECT_FALSE(lock.Lock(false, 0));
    EXPECT_EQ(lock.Count(), 0);
    std::string content;
    std::getline(std::ifstream(target), content);
    EXPECT_EQ(content, "keep");
}

TEST_F(KySemaphoreLockTest, WaitIsBoundedByTheGivenTime)
{
    KySemaphoreLock holder("semaphore", c_name);
    ASSERT_TRUE(holder.Lock(true, 0));
    KySemaphoreLock waiter("semaphore", c_name);
    const auto start = std::chrono::steady_clock::now();
    EXPECT_FALSE(waiter.Lock(false, 100));
    const auto waited =
        std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::steady_clock::now() - start).count();
    EXPECT_GE(waited, 100);
    // The upper bound leaves slack for a slow machine while still catching a wait that ignores its
    // limit.
    EXPECT_LT(waited, 2000);
    EXPECT_EQ(waiter.Count(), 0);
}

}  // namespace
