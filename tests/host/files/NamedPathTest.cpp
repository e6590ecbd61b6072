/*
 * Checks that NamedPath reaches only what an absolute path plainly names. Read, Hold, OpenFolder
 * and WriteInto refuse several kinds of path: a link anywhere on the way, a relative path or a
 * climb, anything that is not a regular file, a file or folder another user may change, content
 * past the bound, and the kernel's process and system tables, even where those are mounted under
 * another name. Each refusal is checked for its errno, for an output left as it was and for what
 * its message says. SetUp gives every test its own folder with a file in it and a link to that
 * folder. The test that remounts the process table runs in a forked child, and it is skipped when
 * the child cannot make those mounts.
 */
#include <fcntl.h>
#include <sys/stat.h>
#include <sys/syscall.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>

#include <gtest/gtest.h>

#include "host/files/NamedPath.h"
#include "tests/support/ChildProcess.h"
#include "tests/support/PrivateMounts.h"
#include "tests/support/SimFixture.h"
#include "tests/support/WaitingFifoWriter.h"
#include "tests/support/WatchedDevice.h"

namespace {

// Bound given to Read: a file of exactly 64 bytes is read, and one of 65 is refused with EFBIG.
const uint64_t c_maxNamedBytes = 64;
const mode_t c_readableMode = 0644;
// A user id that is not the test's own, for files of another owner.
const uid_t c_otherUid = 65534;
// Time allowed to the child that mounts the process table elsewhere, hides /proc and then reads.
const std::chrono::milliseconds c_readerChildLimit(20000);
// Text that every refusal of a kernel table carries; the tests look for it in the messages.
const char* const c_kernelTables = "kernel's process or system tables";

// Whole content of the file at path, read through an ordinary stream so that the check does not
// depend on NamedPath.
std::string Content(const std::string& path)
{
    std::ifstream in(path);
    std::stringstream text;
    text << in.rdbuf();
    return text.str();
}

// Each test gets m_folder, a 0700 folder under its temporary directory that holds m_file with the
// text "content", and m_linkedFolder, a symbolic link to m_folder.
class NamedPathTest : public SimFixture {
protected:
    void SetUp() override
    {
        SimFixture::SetUp();
        m_folder = TempDir() + "/named";
        ASSERT_EQ(::mkdir(m_folder.c_str(), 0700), 0);
        m_file = m_folder + "/file";
        std::ofstream(m_file) << "content";
        m_linkedFolder = TempDir() + "/linked";
        // m_linkedFolder reaches the same file through a link on the way, which every operation
        // must refuse.
        ASSERT_EQ(::symlink(m_folder.c_str(), m_linkedFolder.c_str()), 0);
    }

    std::string m_folder;
    std::string m_file;
    std::string m_linkedFolder;
};

TEST_F(NamedPathTest, ReadsOnlyARegularFileThePathPlainlyNames)
{
    const std::string link = TempDir() + "/link";
    ASSERT_EQ(::symlink(m_file.c_str(), link.c_str()), 0);
    ASSERT_EQ(::mkfifo((TempDir() + "/pipe").c_str(), 0600), 0);
    const std::string atBound(c_maxNamedBytes, 'x');
    std::ofstream(TempDir() + "/bound") << atBound;
    std::ofstream(TempDir() + "/large") << atBound + "x";
    const std::string foreign = m_folder + "/foreign";
    std::ofstream(foreign) << "content";
    // The foreign file sits in our own folder and differs from m_file only by its owner, so the
    // owner alone is what makes it refused.
    ASSERT_EQ(::chown(foreign.c_str(), c_otherUid, static_cast<gid_t>(-1)), 0);
    // Doubled separators and "." are accepted, but ".." is refused even when it climbs back to the
    // same file. A link on the way gives ELOOP, as a link at the end does.
    const struct {
        const char* what;
        std::string path;
        int error;  // 0: read
        std::string content;
    } cases[] = {
        {"a plain path", m_file, 0, "content"},
        {"with doubled separators and a dot", TempDir() + "//named/./file", 0, "content"},
        {"exactly as large as allowed", TempDir() + "/bound", 0, atBound},
        {"a relative path", "named/file", EINVAL, ""},
        {"a climb that comes back", m_folder + "/../named/file", EINVAL, ""},
        {"a link", link, ELOOP, ""},
        {"a folder on the way that is a link", m_linkedFolder + "/file", ELOOP, ""},
        {"a folder", m_folder, EINVAL, ""},
        {"a pipe", TempDir() + "/pipe", EINVAL, ""},
        {"a file another user may change at will", foreign, EPERM, ""},
        {"nothing", m_folder + "/none", ENOENT, ""},
        {"nothing on the way", TempDir() + "/none/file", ENOENT, ""},
        {"too large", TempDir() + "/large", EFBIG, ""},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        std::string content = "preset";
        std::string refusal;
        errno = 0;
        // errno is cleared first so that a value left from earlier cannot pass for the refusal's
        // own errno.
        EXPECT_EQ(NamedPath::Read(c.path, c_maxNamedBytes, content, refusal), c.error == 0) << refusal;
        if (c.error == 0) {
            EXPECT_EQ(content, c.content);
            continue;
        }
        EXPECT_EQ(errno, c.error) << refusal;
        EXPECT_EQ(content, "preset");
        // Every readable file planted here holds "content", so finding that word in a refusal
        // would mean the message showed the file's data.
        EXPECT_EQ(refusal.find("content"), std::string::npos) << refusal;
    }
}

// What is not a regular file is known as such before anything opens it: a
// pipe's waiting writer stays waiting, and a device is never opened, so it
// acts on nothing (a watchdog arms, a tape rewinds, a terminal becomes the
// controlling one).
TEST_F(NamedPathTest, LooksAtWhatAPathNamesBeforeItOpensIt)
{
    std::string content = "preset";
    std::string refusal;
    WaitingFifoWriter writer(TempDir() + "/pipe");
    // The writer blocks until a reader opens the pipe, so StillWaiting after the refusal shows
    // that Read judged the pipe without opening it.
    ASSERT_TRUE(writer.WaitUntilWaiting());
    errno = 0;
    EXPECT_FALSE(NamedPath::Read(TempDir() + "/pipe", c_maxNamedBytes, content, refusal));
    EXPECT_EQ(errno, EINVAL) << refusal;
    EXPECT_NE(refusal.find("is not a regular file"), std::string::npos) << refusal;
    EXPECT_TRUE(writer.StillWaiting());
    EXPECT_TRUE(writer.ReleaseNow());

    errno = 0;
    // A device is refused like a pipe, as not a regular file.
    EXPECT_FALSE(NamedPath::Read("/dev/null", c_maxNamedBytes, content, refusal));
    EXPECT_EQ(errno, EINVAL) << refusal;
    // A device of the test's own, so that only this read could open it.
    const std::string device = TempDir() + "/null";
    // WatchedDevice records whether anything opened it, so Opened() returning false proves the
    // refusal came before any open.
    const WatchedDevice watched(device);
    ASSERT_TRUE(watched.Ready());
    errno = 0;
    EXPECT_FALSE(NamedPath::Read(device, c_maxNamedBytes, content, refusal));
    EXPECT_EQ(errno, EINVAL) << refusal;
    EXPECT_FALSE(watched.Opened());
    EXPECT_EQ(content, "preset");
}

// The kernel's process and system tables are the agent's own memory layout,
// descriptors and devices, readable to a thread whatever user it acts as:
// no named path reaches them, as a file, as a folder or on the way.
TEST_F(NamedPathTest, ReachesNothingInTheKernelsTables)
{
    // The descriptor is kept open so that its fdinfo entry exists to be named.
    const int open = ::open(m_file.c_str(), O_RDONLY | O_CLOEXEC);
    ASSERT_GE(open, 0);
    const std::string process = "/proc/" + std::to_string(::getpid());
    // The raw gettid system call gives the calling thread's id, so the path names this thread's
    // own maps under task.
    const std::string thread = process + "/task/" + std::to_string(::syscall(SYS_gettid));
    const struct {
        const char* what;
        std::string path;
    } cases[] = {
        {"the memory layout", process + "/maps"},
        {"the detailed memory layout", process + "/smaps"},
        {"the memory layout by node", process + "/numa_maps"},
        {"a thread's memory layout", thread + "/maps"},
        {"a descriptor's position", process + "/fdinfo/" + std::to_string(open)},
        {"a device's state", "/sys/kernel/uevent_seqnum"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        std::string content = "preset";
        std::string refusal;
        errno = 0;
        EXPECT_FALSE(NamedPath::Read(c.path, c_maxNamedBytes, content, refusal));
        EXPECT_EQ(errno, EPERM) << refusal;
        EXPECT_NE(refusal.find(c_kernelTables), std::string::npos) << refusal;
        EXPECT_EQ(content, "preset");
        struct stat info;
        errno = 0;
        // Hold refuses the same paths with EPERM, and the descriptor it returns is not open.
        EXPECT_FALSE(NamedPath::Hold(c.path, info, refusal).IsOpen());
        EXPECT_EQ(errno, EPERM) << refusal;
    }
    // The table folders themselves are refused by OpenFolder, not only the entries below them.
    for (const std::string& folder : {process, std::string("/sys/kernel")}) {
        SCOPED_TRACE(folder);
        std::string refusal;
        errno = 0;
        EXPECT_FALSE(NamedPath::OpenFolder(folder, refusal).IsOpen());
        EXPECT_EQ(errno, EPERM) << refusal;
        EXPECT_NE(refusal.find(c_kernelTables), std::string::npos) << refusal;
    }
    ::close(open);
}

// The file held is opened anew through /proc/self/fd. Without /proc that
// fails with "no such file", which must not pass for a file nobody named
// (callers fall back to defaults then); and the process table mounted under
// another name is refused as well as under its own.
TEST_F(NamedPathTest, WhatCannotBeReopenedOrIsTheProcessTableElsewhereIsRefused)
{
    const std::string elsewhere = TempDir() + "/elsewhere";
    ASSERT_EQ(::mkdir(elsewhere.c_str(), 0700), 0);
    const std::string missing = m_folder + "/none";
    // The child makes its own mounts, so mounting the process table at elsewhere and hiding /proc
    // affect only the child. Each step sends one entry to the parent, ended by "|", through say.
    const ChildResult result = RunInChild(
        [&](ChildChannel& say) {
            std::string why;
            if (!PrivateMounts::MountProcAt(elsewhere, why)) {
                say.Say(why);
                return 1;
            }
            std::string content;
            std::string refusal;
            errno = 0;
            // The child's own maps, reached through the process table mounted at elsewhere, must
            // still be refused as a kernel table, with EPERM.
            const bool elsewhereRead = NamedPath::Read(elsewhere + "/" + std::to_string(::getpid()) + "/maps",
                                                       c_maxNamedBytes, content, refusal);
            say.Say(std::string("elsewhere ") + (elsewhereRead ? "read" : std::strerror(errno)) + "|");
            if (!PrivateMounts::HideProc(why)) {
                say.Say(why);
                return 1;
            }
            // With /proc hidden, the file that exists cannot be reopened: the read gives ENOTSUP
            // with a message. The missing file still gives ENOENT with a message, so a caller can
            // tell "nothing there" apart from "could not check".
            for (const std::string& path : {m_file, missing}) {
                errno = 0;
                const bool read = NamedPath::Read(path, c_maxNamedBytes, content, refusal);
                // " said" is added only when the refusal carries a message, and the refusal is
                // cleared afterwards so that the next entry reports only its own.
                say.Say(std::string(read ? "read" : std::strerror(errno)) + (refusal.empty() ? "" : " said") + "|");
                refusal.clear();
            }
            return 0;
        },
        c_readerChildLimit);
    // Exit code 1 is the child's way of saying its mounts could not be made; its reason, sent
    // through say, becomes the skip message.
    if (result.exited && result.exitCode == 1)
        GTEST_SKIP() << result.output;
    ASSERT_TRUE(result.Succeeded()) << result.output;
    EXPECT_EQ(result.output, std::string("elsewhere ") + std::strerror(EPERM) + "|" + std::strerror(ENOTSUP) +
                                 " said|" + std::strerror(ENOENT) + " said|");
}

TEST_F(NamedPathTest, WritesIntoAPlainlyNamedFolderNeverThroughALink)
{
    const std::string victim = TempDir() + "/victim";
    std::ofstream(victim) << "victim";
    const std::string target = m_folder + "/init.ora";
    // A link to a file outside already sits at the target name; the write must replace the link
    // itself, not write through it.
    ASSERT_EQ(::symlink(victim.c_str(), target.c_str()), 0);
    std::string refusal;
    ASSERT_TRUE(NamedPath::WriteInto(m_folder, "init.ora", "db_name=AUX\n", c_readableMode, refusal)) << refusal;
    EXPECT_EQ(Content(victim), "victim");
    EXPECT_EQ(Content(target), "db_name=AUX\n");
    struct stat info {};
    ASSERT_EQ(::lstat(target.c_str(), &info), 0);
    EXPECT_TRUE(S_ISREG(info.st_mode));
    // 0022 covers write by group and others; both must be clear, whatever the process's umask.
    EXPECT_EQ(info.st_mode & 0022, 0u) << "only the writer may change it";

    // Folders somebody else could change, so that the file is replaced or
    // lands elsewhere than asked.
    const std::string openFolder = TempDir() + "/open";
    ASSERT_EQ(::mkdir(openFolder.c_str(), 0700), 0);
    // chmod sets the mode exactly, since the mode given to mkdir is cut by the umask.
    ASSERT_EQ(::chmod(openFolder.c_str(), 0777), 0);
    const std::string groupFolder = TempDir() + "/group";
    ASSERT_EQ(::mkdir(groupFolder.c_str(), 0700), 0);
    ASSERT_EQ(::chmod(groupFolder.c_str(), 0770), 0);
    const std::string inOpenFolder = openFolder + "/inner";
    ASSERT_EQ(::mkdir(inOpenFolder.c_str(), 0700), 0);
    // Each folder or name below is refused. m_folder is checked as well, because a name cut at its
    // NUL, or one leading into a subfolder or upward, could otherwise land a file there.
    const struct {
        const char* what;
        std::string folder, name;
    } refused[] = {
        {"a folder others may write", openFolder, "other.ora"},
        {"a folder its group may write", groupFolder, "other.ora"},
        {"a folder within one others may change", inOpenFolder, "other.ora"},
        {"a folder through a link", m_linkedFolder, "other.ora"},
        {"a relative folder", "named", "other.ora"},
        {"a name with a folder", m_folder, "sub/other.ora"},
        {"a climbing name", m_folder, ".."},
        {"a name with a NUL inside", m_folder, std::string("other.ora\0x", 11)},
    };
    for (const auto& c : refused) {
        SCOPED_TRACE(c.what);
        EXPECT_FALSE(NamedPath::WriteInto(c.folder, c.name, "x", c_readableMode, refusal));
        EXPECT_FALSE(std::filesystem::exists(m_folder + "/other.ora"));
        EXPECT_FALSE(std::filesystem::exists(c.folder + "/other.ora"));
    }
}

// Another user could replace what lands in a folder of theirs.
TEST_F(NamedPathTest, WritesIntoNoOtherUsersFolder)
{
    // chown to another user's id needs root, so the foreign folder cannot be made otherwise.
    if (::geteuid() != 0)
        GTEST_SKIP() << "needs root: a folder of another user's";
    const std::string foreign = TempDir() + "/foreign";
    ASSERT_EQ(::mkdir(foreign.c_str(), 0700), 0);
    ASSERT_EQ(::chown(foreign.c_str(), c_otherUid, static_cast<gid_t>(-1)), 0);
    std::string refusal;
    errno = 0;
    EXPECT_FALSE(NamedPath::WriteInto(foreign, "other.ora", "x", c_readableMode, refusal));
    // A folder owned by another user is refused with EPERM even when this process could write into
    // it.
    EXPECT_EQ(errno, EPERM) << refusal;
    EXPECT_FALSE(std::filesystem::exists(foreign + "/other.ora"));
}

}  // namespace
