#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <cstdio>
#include <fstream>
#include <functional>
#include <string>

#include <gtest/gtest.h>

#include "common/ShownText.h"
#include "host/ActAsUser.h"
#include "host/FileDescriptor.h"
#include "host/files/NamedPath.h"
#include "host/files/PathWalk.h"
#include "tests/support/ChildProcess.h"
#include "tests/support/SimFixture.h"
#include "tests/support/TestOracleUser.h"
#include "tests/support/WaitingFifoWriter.h"
#include "tests/support/WatchedDevice.h"

namespace {

const uint64_t c_maxWalkedBytes = 64;
const char* const c_judged = "judged";
const char* const c_swapped = "swapped";
// A user id that is not the test's own, for a file of another owner.
const uid_t c_sideOwnerUid = 65534;
// Long enough for a read that does not wait; a read that waits on a pipe
// nobody writes to never ends.
const std::chrono::milliseconds c_readLimit{5000};
const int c_readExit = 0;
const int c_refusedExit = 1;
const int c_otherExit = 2;

// Sets the walk's hook for one test and clears it again.
class BetweenLookAndOpen {
public:
    explicit BetweenLookAndOpen(PathWalk::BetweenLookAndOpen hook) { PathWalk::SetBetweenLookAndOpen(hook); }
    ~BetweenLookAndOpen() { PathWalk::SetBetweenLookAndOpen(nullptr); }
};

class PathWalkTest : public SimFixture {
protected:
    void SetUp() override
    {
        SimFixture::SetUp();
        m_file = TempDir() + "/file";
        Fresh();
        m_side = TempDir() + "/side";
    }
    void TearDown() override
    {
        PathWalk::SetBetweenLookAndOpen(nullptr);
        SimFixture::TearDown();
    }

    // The judged file anew, whatever had its name.
    void Fresh()
    {
        std::remove(m_file.c_str());
        std::ofstream(m_file) << c_judged;
    }

    // What a read of the judged file gave: its content, or "" and the refusal.
    std::string Read(std::string& refusal)
    {
        std::string content;
        return NamedPath::Read(m_file, c_maxWalkedBytes, content, refusal) ? content : std::string();
    }

    std::string m_file;
    std::string m_side;
};

TEST_F(PathWalkTest, ConfinedPathsHoldNoControlCharacter)
{
    const struct {
        const char* what;
        std::string path;
        const char* refusal;  // null: confined
    } cases[] = {
        {"a plain path", "/u01/stage/init.ora", nullptr},
        {"a path beyond ASCII", "/u01/caf\xc3\xa9", nullptr},
        {"a line break", "/u01/stage\n/init.ora", "[/u01/stage\n/init.ora] holds a control character"},
        {"a return", "/u01/stage\r", "[/u01/stage\r] holds a control character"},
        {"a tab", "/u01/\tstage", "[/u01/\tstage] holds a control character"},
        {"a terminal escape", "/u01/\x1b[2J", "[/u01/\x1b[2J] holds a control character"},
        {"DEL", "/u01/\x7f", "[/u01/\x7f] holds a control character"},
        {"a NUL", std::string("/u01/a\0b", 8), "[/u01/a"},
        {"relative with a line break", "stage\n", "[stage\n] is not an absolute path"},
        {"a climb", "/u01/../etc", "[/u01/../etc] climbs out of a folder"},
    };
    // A refusal is raw text, naming the path as it was given: whoever prints
    // it shows it, once.
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        std::string refusal;
        errno = 0;
        EXPECT_EQ(PathWalk::IsConfined(c.path, refusal), c.refusal == nullptr) << refusal;
        if (!c.refusal)
            continue;
        EXPECT_EQ(errno, EINVAL);
        EXPECT_EQ(refusal.rfind(c.refusal, 0), 0u) << ShownText::Of(refusal).str();
    }
}

// What has the name by the time the walk opens it is not what it judged: the
// walk opens the file it judged, so a pipe's writer renamed in stays waiting,
// a device renamed in is not opened, and neither a link nor another user's
// file renamed in is read.
TEST_F(PathWalkTest, OpensTheFileItJudgedWhateverIsRenamedIntoItsPlace)
{
    const std::string secret = TempDir() + "/secret";
    std::ofstream(secret) << c_swapped;
    bool renamed = false;
    BetweenLookAndOpen hook(
        [&](int, const std::string&, int) { renamed = std::rename(m_side.c_str(), m_file.c_str()) == 0; });

    const struct {
        const char* what;
        std::function<bool()> make;  // makes what is swapped in at m_side
    } cases[] = {
        {"another user's file",
         [&] {
             std::ofstream(m_side) << c_swapped;
             return !TestOracleUser::Privileged() || ::chown(m_side.c_str(), c_sideOwnerUid, c_sideOwnerUid) == 0;
         }},
        {"a link", [&] { return ::symlink(secret.c_str(), m_side.c_str()) == 0; }},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        Fresh();
        ASSERT_TRUE(c.make());
        renamed = false;
        std::string refusal;
        EXPECT_EQ(Read(refusal), c_judged) << refusal;
        EXPECT_TRUE(renamed);
    }

    Fresh();
    WaitingFifoWriter writer(m_side);
    ASSERT_TRUE(writer.WaitUntilWaiting());
    std::string refusal;
    EXPECT_EQ(Read(refusal), c_judged) << refusal;
    EXPECT_TRUE(renamed);
    EXPECT_TRUE(writer.StillWaiting());
    ASSERT_EQ(std::rename(m_file.c_str(), m_side.c_str()), 0);
    EXPECT_TRUE(writer.ReleaseNow());
    ASSERT_EQ(std::remove(m_side.c_str()), 0);

    Fresh();
    const WatchedDevice device(m_side);
    ASSERT_TRUE(device.Ready());
    EXPECT_EQ(Read(refusal), c_judged) << refusal;
    EXPECT_TRUE(renamed);
    EXPECT_FALSE(device.Opened());
}

// Should the descriptor that holds the judged entry reach another file by
// the open, the open refuses it, and opens a pipe without waiting for a
// writer that never comes.
TEST_F(PathWalkTest, RefusesAFileOtherThanTheOneJudged)
{
    const std::string other = TempDir() + "/other";
    std::ofstream(other) << c_swapped;
    const std::string pipe = TempDir() + "/pipe";
    ASSERT_EQ(::mkfifo(pipe.c_str(), 0600), 0);
    for (const std::string& swapped : {other, pipe}) {
        SCOPED_TRACE(swapped);
        const ChildResult result = RunInChild(
            [&](ChildChannel& say) {
                BetweenLookAndOpen hook([&](int, const std::string&, int heldFd) {
                    const int fd = ::open(swapped.c_str(), O_PATH | O_CLOEXEC);
                    if (fd >= 0) {
                        ::dup3(fd, heldFd, O_CLOEXEC);
                        ::close(fd);
                    }
                });
                std::string refusal;
                const std::string content = Read(refusal);
                say.Say(refusal);
                if (!content.empty())
                    return c_readExit;
                return errno == EAGAIN ? c_refusedExit : c_otherExit;
            },
            c_readLimit);
        EXPECT_FALSE(result.timedOut) << "the open waited for a writer";
        EXPECT_TRUE(result.exited);
        EXPECT_EQ(result.exitCode, c_refusedExit) << result.output;
        EXPECT_NE(result.output.find("file was replaced while it was opened"), std::string::npos) << result.output;
    }
}

// The file is opened through the process's own descriptor, which stays
// reachable while the thread acts as another user; that user's rights, not
// root's, decide whether it may be read.
TEST_F(PathWalkTest, OpensWhileActingAsAnotherUserWithThatUsersRights)
{
    ASSERT_TRUE(TestOracleUser::LetThrough(TempDir()));
    ASSERT_TRUE(TestOracleUser::Give(m_file, 0600));
    const std::string closed = TempDir() + "/closed";
    std::ofstream(closed) << c_swapped;
    ASSERT_EQ(::chmod(closed.c_str(), 0600), 0);
    std::string refusal;
    ActAsUser acting;
    ASSERT_TRUE(acting.Take(TestOracleUser::Name(), refusal)) << refusal;
    std::string content;
    EXPECT_TRUE(NamedPath::Read(m_file, c_maxWalkedBytes, content, refusal)) << refusal;
    EXPECT_EQ(content, c_judged);
    if (TestOracleUser::Privileged()) {
        errno = 0;
        EXPECT_FALSE(NamedPath::Read(closed, c_maxWalkedBytes, content, refusal));
        EXPECT_EQ(errno, EACCES) << refusal;
    }
}

}  // namespace
