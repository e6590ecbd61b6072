#include <string>

#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include "tests/support/SimFixture.h"
#include "util/standin/HeldFileLock.h"

namespace {

class HeldFileLockTest : public SimFixture {};

// Whether a lock on `path` could be taken now by another open of it.
bool HeldLockFree(const std::string& path)
{
    const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
    if (fd < 0)
        return true;
    const bool taken = ::flock(fd, LOCK_EX | LOCK_NB) == 0;
    ::close(fd);
    return taken;
}

TEST_F(HeldFileLockTest, HoldsForItsScopeWithTheGivenMode)
{
    const std::string path = TempDir() + "/plain.lock";
    const mode_t kept = ::umask(077);
    {
        const HeldFileLock lock(AT_FDCWD, path, 0640);
        ASSERT_TRUE(lock.Held());
        EXPECT_FALSE(HeldLockFree(path));
        struct stat st {};
        ASSERT_EQ(::stat(path.c_str(), &st), 0);
        EXPECT_EQ(st.st_mode & 07777, 0640u);
    }
    ::umask(kept);
    EXPECT_TRUE(HeldLockFree(path));
}

// A link planted at a lock file's name is never followed: nothing is made,
// locked or given a mode where it points, whether a folder fd or a path
// names the place.
TEST_F(HeldFileLockTest, ALinkAtTheLockFilesNameIsRefused)
{
    const std::string target = TempDir() + "/target";
    const int folder = ::open(TempDir().c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    ASSERT_GE(folder, 0);
    struct Case {
        const char* what;
        bool targetThere;  // an existing file of this user, mode 0644
        bool byFolder;     // the folder's fd and a name; else a path
    } cases[] = {
        {"missing target, by folder", false, true},
        {"missing target, by path", false, false},
        {"existing target, by folder", true, true},
        {"existing target, by path", true, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        ::unlink(target.c_str());
        ::unlink((TempDir() + "/planted.lock").c_str());
        if (c.targetThere) {
            const int fd = ::open(target.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0644);
            ASSERT_GE(fd, 0);
            ASSERT_EQ(::fchmod(fd, 0644), 0);
            ::close(fd);
        }
        ASSERT_EQ(::symlink(target.c_str(), (TempDir() + "/planted.lock").c_str()), 0);
        const HeldFileLock lock(c.byFolder ? folder : AT_FDCWD,
                                c.byFolder ? std::string("planted.lock") : TempDir() + "/planted.lock", 0600);
        EXPECT_FALSE(lock.Held());
        struct stat st {};
        if (c.targetThere) {
            ASSERT_EQ(::stat(target.c_str(), &st), 0);
            EXPECT_EQ(st.st_mode & 07777, 0644u);
            EXPECT_TRUE(HeldLockFree(target));
        } else {
            EXPECT_NE(::lstat(target.c_str(), &st), 0) << "a file was made where the link points";
        }
    }
    ::close(folder);
}

}  // namespace
