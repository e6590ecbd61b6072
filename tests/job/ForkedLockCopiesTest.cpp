// A process forked while a lock is held, or not, gets a copy of the lock's
// object: whatever the child does with its copy, the parent's hold stays the
// parent's, and the child takes nothing the parent holds.
#include <fcntl.h>
#include <signal.h>
#include <sys/file.h>
#include <unistd.h>

#include <cstdlib>
#include <functional>
#include <memory>
#include <string>

#include <gtest/gtest.h>

#include "event/EvEvent.h"
#include "host/FlockFile.h"
#include "job/SapJobProgress.h"
#include "jobmgr/KYBkpJobClient.h"
#include "tests/support/ChildProcess.h"
#include "tests/support/SimFixture.h"
#include "util/standin/KySemaphoreLock.h"
#include "util/standin/KyVirtualClock.h"

namespace {

const char* const c_copiedLockName = "ForkedCopy";
const uint32_t c_childWaitMs = 20;

// The one face of every lock kind the table runs.
class CopiedLock {
public:
    virtual ~CopiedLock() = default;
    virtual bool Lock(uint32_t waitMs) = 0;
    virtual bool Unlock() = 0;
    virtual int Count() const = 0;
};

// The named mutex's and the named semaphore's, each in its name space.
class CopiedSemaphoreLock : public CopiedLock {
public:
    explicit CopiedSemaphoreLock(const char* kind) : m_lock(kind, c_copiedLockName) {}
    bool Lock(uint32_t waitMs) override { return m_lock.Lock(false, waitMs); }
    bool Unlock() override { return m_lock.Unlock(); }
    int Count() const override { return m_lock.Count(); }

private:
    KySemaphoreLock m_lock;
};

// The file-lock helper under the registry, listen and SAP progress locks.
class CopiedFlockFile : public CopiedLock {
public:
    explicit CopiedFlockFile(std::string path) : m_path(std::move(path)) {}
    // The helper has no timed take: one try, whatever the wait.
    bool Lock(uint32_t) override
    {
        return (m_file.IsOpen() || m_file.Open(AT_FDCWD, m_path, 0600, O_RDONLY, FlockFile::Owner::eAnyone)) &&
               m_file.Take(LOCK_EX | LOCK_NB);
    }
    bool Unlock() override
    {
        const bool held = m_file.Held();
        m_file.Release();
        return held;
    }
    int Count() const override { return m_file.Held() ? 1 : 0; }

private:
    std::string m_path;
    FlockFile m_file;
};

struct CopiedKind {
    const char* name;
    std::function<std::unique_ptr<CopiedLock>()> make;
};

enum class ChildDoes { eDestroysItsCopy, eLocksBriefly, eUnlocks };

// Whether a process other than the parent could take the lock now.
bool OtherProcessTakes(const CopiedKind& kind)
{
    const ChildResult other = RunInChild([&kind](ChildChannel&) { return kind.make()->Lock(0) ? 0 : 1; });
    EXPECT_TRUE(other.exited) << "the other process did not end";
    return other.exited && other.exitCode == 0;
}

// A job client that forks a child from inside the progress lock's scope (the
// report is made while the lock is held) and keeps it alive.
class ForkingProgressClient : public KYBkpJobClient {
public:
    explicit ForkingProgressClient(std::string lockPath) : m_lockPath(std::move(lockPath)) {}
    bool updateJobProgress(int32_t percent) override
    {
        if (!m_child) {
            m_child = std::make_unique<ChildProcess>([](ChildChannel& out) {
                out.Say("forked");
                ::pause();
                return 0;
            });
            m_forked = m_child->WaitFor("forked");
            m_heldInScope = !ProgressLockFree();
        }
        return KYBkpJobClient::updateJobProgress(percent);
    }
    bool ProgressLockFree() const
    {
        const int fd = ::open(m_lockPath.c_str(), O_RDONLY | O_CLOEXEC);
        const bool free = fd >= 0 && ::flock(fd, LOCK_EX | LOCK_NB) == 0;
        if (fd >= 0)
            ::close(fd);
        return free;
    }
    void EndChild()
    {
        if (m_child) {
            m_child->Kill(SIGKILL);
            m_child->Wait();
        }
    }
    bool Forked() const { return m_forked; }
    bool HeldInScope() const { return m_heldInScope; }

private:
    std::string m_lockPath;
    std::unique_ptr<ChildProcess> m_child;
    bool m_forked = false;
    bool m_heldInScope = false;
};

class ForkedLockCopiesTest : public SimFixture {
protected:
    void SetUp() override
    {
        SimFixture::SetUp();
        setenv("ORA_LOCK_DIR", (TempDir() + "/locks").c_str(), 1);
    }
};

TEST_F(ForkedLockCopiesTest, AChildsCopyNeitherTakesNorReleases)
{
    const std::string flock = TempDir() + "/helper.lock";
    const CopiedKind kinds[] = {
        {"mutex lock", [] { return std::unique_ptr<CopiedLock>(new CopiedSemaphoreLock("mutex")); }},
        {"semaphore lock", [] { return std::unique_ptr<CopiedLock>(new CopiedSemaphoreLock("semaphore")); }},
        {"flock helper", [flock] { return std::unique_ptr<CopiedLock>(new CopiedFlockFile(flock)); }},
    };
    const std::pair<ChildDoes, const char*> actions[] = {
        {ChildDoes::eDestroysItsCopy, "destroys its copy"},
        {ChildDoes::eLocksBriefly, "locks with a short wait"},
        {ChildDoes::eUnlocks, "unlocks"},
    };
    for (const CopiedKind& kind : kinds) {
        for (const auto& action : actions) {
            for (const bool parentHolds : {true, false}) {
                SCOPED_TRACE(std::string(kind.name) + ", the child " + action.second +
                             (parentHolds ? ", the parent holding" : ", the parent not holding"));
                std::unique_ptr<CopiedLock> lock = kind.make();
                if (parentHolds) {
                    ASSERT_TRUE(lock->Lock(0));
                }
                const ChildDoes does = action.first;
                const ChildResult child = RunInChild([&lock, does](ChildChannel& out) {
                    if (does == ChildDoes::eDestroysItsCopy) {
                        lock.reset();
                    } else if (does == ChildDoes::eLocksBriefly) {
                        out.Say(lock->Lock(c_childWaitMs) ? "took" : "");
                    } else {
                        out.Say(lock->Unlock() ? "released" : "");
                    }
                    return 0;
                });
                ASSERT_TRUE(child.Succeeded()) << child.output;
                if (parentHolds) {
                    EXPECT_EQ(child.output, "");
                    EXPECT_EQ(lock->Count(), 1);
                    EXPECT_FALSE(OtherProcessTakes(kind)) << "the parent's hold was let go";
                    EXPECT_TRUE(lock->Unlock());
                } else {
                    // Nothing of the parent's to take: a lock is the child's own.
                    EXPECT_EQ(child.output, does == ChildDoes::eLocksBriefly ? "took" : "");
                    EXPECT_EQ(lock->Count(), 0);
                }
                EXPECT_TRUE(OtherProcessTakes(kind));
            }
        }
    }
}

// The SAP progress lock is held for a scope: a child forked inside it (by
// the progress report) shares its open file, yet the lock holds against
// others within the scope and is free after it while the child lives on.
TEST_F(ForkedLockCopiesTest, AChildForkedInTheProgressLockLeavesItToTheParent)
{
    KyVirtualClock::Enable();
    setenv("ORA_SYSTEM_TEMP_DIR", TempDir().c_str(), 1);
    EvEvent event;
    ForkingProgressClient client(TempDir() + "/progress.lock");
    SapJobProgress progress(false, true, TempDir(), 4711, "util_file", 200, 1, 1, 1, &event, &client);
    progress.StartPhase("data", 200);
    progress.CompletePhase("data");
    ASSERT_TRUE(client.Forked());
    EXPECT_TRUE(client.HeldInScope());
    EXPECT_TRUE(client.ProgressLockFree()) << "the lock stayed with the child's copy of its file";
    client.EndChild();
}

}  // namespace
