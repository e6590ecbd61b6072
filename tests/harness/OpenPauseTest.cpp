#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <atomic>
#include <string>

#include <gtest/gtest.h>

#include "tests/support/OpenPause.h"
#include "tests/support/SimFixture.h"

namespace {

class OpenPauseTest : public SimFixture {};

// An open of the watched folder, or of what it holds, returns only once the
// test's step has run; it gets what the name reached when it began, and an
// open of anything else waits for nothing.
TEST_F(OpenPauseTest, AnOpenOfTheWatchedFolderWaitsForTheStep)
{
    const std::string watched = TempDir() + "/watched";
    const std::string moved = TempDir() + "/moved";
    ASSERT_EQ(::mkdir(watched.c_str(), 0700), 0);
    struct stat before {};
    ASSERT_EQ(::stat(watched.c_str(), &before), 0);
    std::atomic<bool> openReturned{false};
    std::atomic<bool> stepSawOpenReturned{false};
    OpenPause pause(watched, [&] {
        stepSawOpenReturned = openReturned.load();
        if (::rename(watched.c_str(), moved.c_str()) == 0)
            ::mkdir(watched.c_str(), 0700);
    });
    std::string why;
    if (!pause.Ready(why))
        GTEST_SKIP() << why;

    const int other = ::open(TempDir().c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    ASSERT_GE(other, 0);
    ::close(other);
    EXPECT_FALSE(pause.Paused()) << "an open of a folder not watched waited";

    const int fd = ::open(watched.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    openReturned = true;
    ASSERT_GE(fd, 0);
    EXPECT_TRUE(pause.Paused());
    EXPECT_FALSE(stepSawOpenReturned) << "the open returned before the step ran";
    struct stat opened {};
    struct stat atTheName {};
    EXPECT_EQ(::fstat(fd, &opened), 0);
    EXPECT_EQ(::stat(watched.c_str(), &atTheName), 0);
    EXPECT_EQ(opened.st_ino, before.st_ino);
    EXPECT_NE(atTheName.st_ino, before.st_ino) << "the step did not run";
    ::close(fd);
}

}  // namespace
