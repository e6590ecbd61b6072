// A file lock's blocking take ends only with the lock, whatever signals the
// host delivers meanwhile, and a file whose contents a lock trusts is taken
// only as this user's, under one name. What a test does to signals runs in a
// child, so the test process keeps its own.
#include <fcntl.h>
#include <sys/file.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <string>

#include <gtest/gtest.h>

#include "host/FlockFile.h"
#include "tests/support/ChildProcess.h"
#include "tests/support/LockWaitProbe.h"
#include "tests/support/SimFixture.h"

namespace {

const std::chrono::milliseconds c_flockChildLimit{10000};

class FlockFileTest : public SimFixture {
protected:
    void SetUp() override
    {
        SimFixture::SetUp();
        m_path = TempDir() + "/flock.lock";
    }

    std::string m_path;
};

// A signal whose handler asks for no restart, delivered again and again into
// the kernel's wait, neither fails the take nor ends it before the lock is
// let go.
TEST_F(FlockFileTest, ABlockingTakeEndsOnlyWithTheLock)
{
    const ChildResult child = RunInChild(
        [this](ChildChannel& out) {
            FlockFile holder, waiter;
            if (!holder.Open(AT_FDCWD, m_path, 0600, O_RDONLY, FlockFile::Owner::eAnyone) || !holder.Take(LOCK_EX) ||
                !waiter.Open(AT_FDCWD, m_path, 0600, O_RDONLY, FlockFile::Owner::eAnyone))
                return 2;
            bool taken = false;
            std::string said = lockwait::InterruptEachSleep(
                [&] { return waiter.Take(LOCK_EX); }, lockwait::FlockWaits(), 3, [&] { holder.Release(); }, taken);
            if (!taken)
                said += "the take failed; ";
            out.Say(said);
            return 0;
        },
        c_flockChildLimit);
    EXPECT_TRUE(child.Succeeded()) << child.output;
    EXPECT_EQ(child.output, "");
}

// A second name for the file would let two locks share it: a lock that trusts
// what the file holds refuses it, a lock that only locks takes it.
TEST_F(FlockFileTest, ATrustedFileWithAnotherNameIsRefused)
{
    const struct {
        const char* name;
        FlockFile::Owner owner;
        bool linked;
        bool opened;
    } cases[] = {
        {"trusted, one name", FlockFile::Owner::eThisUser, false, true},
        {"trusted, two names", FlockFile::Owner::eThisUser, true, false},
        {"anyone's, one name", FlockFile::Owner::eAnyone, false, true},
        {"anyone's, two names", FlockFile::Owner::eAnyone, true, true},
    };
    const std::string other = TempDir() + "/other.lock";
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        ::unlink(m_path.c_str());
        ::unlink(other.c_str());
        {
            FlockFile made;
            ASSERT_TRUE(made.Open(AT_FDCWD, m_path, 0600, O_RDWR, FlockFile::Owner::eThisUser));
        }
        if (c.linked) {
            ASSERT_EQ(::link(m_path.c_str(), other.c_str()), 0);
        }
        FlockFile file;
        errno = 0;
        EXPECT_EQ(file.Open(AT_FDCWD, m_path, 0600, O_RDWR, c.owner), c.opened);
        EXPECT_EQ(file.IsOpen(), c.opened);
        if (!c.opened) {
            EXPECT_EQ(errno, EPERM);
        }
    }
}

}  // namespace
