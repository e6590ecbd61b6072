/*
 * Checks that OwnerOnlyFile reads, opens, writes, creates and removes a file only when the file
 * and the folders leading to it are this user's. An existing file is taken only if it is a regular
 * file of ours with a single name, reached through no link, and gives others no more than the
 * caller allows; it is judged before anything opens or empties it. Write replaces a file whole
 * through a temporary file and gives it exactly the mode asked for. Create is exclusive, and
 * Remove takes only this user's own files. Each test works in m_private, a 0700 folder, beside
 * m_victim, a file outside it that planted links and second names point at and that must keep its
 * text.
 */
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <climits>
#include <filesystem>
#include <fstream>
#include <functional>
#include <sstream>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "host/files/OwnerOnlyFile.h"
#include "tests/support/SimFixture.h"
#include "tests/support/WaitingFifoWriter.h"
#include "tests/support/WatchedDevice.h"

namespace {

typedef OwnerOnlyFile F;

// A user id that is not the test's own, for files of another owner.
const uid_t c_otherOwnerUid = 12345;
// "12" is well inside this bound; 65 ones are one byte past it.
const uint64_t c_maxOwnedBytes = 64;
// A folder every user writes in, such as the temporary directory.
const mode_t c_stickySharedMode = 01777;
// The usual umask, and one that would leave others nothing.
const mode_t c_usualUmask = 022;
// Under 077 a plain create would keep no permission for group or others: 0644 & ~077 is 0600.
const mode_t c_strictUmask = 077;
// Owner and others may read and write, and the group may only write, as a lock that peers open.
const mode_t c_peerLockMode = 0626;
const mode_t c_worldReadableMode = 0644;

std::string FileContent(const std::string& path)
{
    std::ifstream in(path);
    std::stringstream text;
    text << in.rdbuf();
    return text.str();
}

// The chmod sets the mode exactly whatever the umask. A failed ASSERT returns only from Put, and
// the caller carries on.
void Put(const std::string& path, const std::string& text, mode_t mode)
{
    std::ofstream(path) << text;
    ASSERT_EQ(::chmod(path.c_str(), mode), 0);
}

// A folder with exactly `mode`, owned by `uid`.
std::string Folder(const std::string& path, mode_t mode, uid_t uid = ::geteuid())
{
    // EXPECT rather than ASSERT, since this helper returns a value. mkdir then chmod gives the
    // exact mode, and chown to our own id leaves the owner as it was.
    EXPECT_EQ(::mkdir(path.c_str(), 0700), 0) << path;
    EXPECT_EQ(::chmod(path.c_str(), mode), 0) << path;
    EXPECT_EQ(::chown(path.c_str(), uid, static_cast<gid_t>(-1)), 0) << path;
    return path;
}

// The process's umask while it lives.
class UmaskGuard {
public:
    // umask returns the previous mask; it is kept here and put back on destruction, also when a
    // failed assertion leaves the scope early.
    explicit UmaskGuard(mode_t mask) : m_saved(::umask(mask)) {}
    ~UmaskGuard() { ::umask(m_saved); }
    // A copy would put the saved mask back a second time.
    UmaskGuard(const UmaskGuard&) = delete;
    UmaskGuard& operator=(const UmaskGuard&) = delete;

private:
    mode_t m_saved;
};

// lstat reports the name itself, not what a link points to. 07777 keeps the setuid, setgid and
// sticky bits as well as the permission bits.
mode_t ModeOf(const std::string& path)
{
    struct stat info {};
    EXPECT_EQ(::lstat(path.c_str(), &info), 0) << path;
    return info.st_mode & 07777;
}

class OwnerOnlyFileTest : public SimFixture {
protected:
    void SetUp() override
    {
        SimFixture::SetUp();
        m_private = TempDir() + "/private";
        ASSERT_EQ(::mkdir(m_private.c_str(), 0700), 0);
        m_victim = TempDir() + "/victim";
        // m_victim lies outside m_private; links and second names planted inside point at it, and
        // the tests check afterwards that it still says "victim".
        Put(m_victim, "victim", 0600);
    }
    std::string In(const std::string& name) const { return m_private + "/" + name; }

    std::string m_private;
    std::string m_victim;
};

// What an existing file must be to be read, opened or trusted.
TEST_F(OwnerOnlyFileTest, AnExistingFileIsTakenOnlyAsThisUsersOwn)
{
    struct Case {
        const char* what;
        std::function<void(const std::string&)> plant;
        // How much others may do to a file that is still taken. With c_othersMayNothing a 0644
        // file is refused; with c_othersMayRead it is taken, but a group-writable 0620 file is
        // not; c_othersMayWrite takes 0626.
        mode_t refused;
        int error;  // 0: taken
    };
    const Case cases[] = {
        {"a private file", [](const std::string& p) { Put(p, "12", 0600); }, F::c_othersMayNothing, 0},
        {"a file others may read", [](const std::string& p) { Put(p, "12", 0644); }, F::c_othersMayRead, 0},
        {"a file others may read, where they may not", [](const std::string& p) { Put(p, "12", 0644); },
         F::c_othersMayNothing, EPERM},
        {"a file the group may write", [](const std::string& p) { Put(p, "12", 0620); }, F::c_othersMayRead, EPERM},
        {"a file others may write, as a mark", [](const std::string& p) { Put(p, "12", 0626); }, F::c_othersMayWrite,
         0},
        {"a link to a file of ours",
         [this](const std::string& p) { ASSERT_EQ(::symlink(m_victim.c_str(), p.c_str()), 0); }, F::c_othersMayRead,
         ELOOP},
        {"a second name of a file of ours",
         [this](const std::string& p) { ASSERT_EQ(::link(m_victim.c_str(), p.c_str()), 0); }, F::c_othersMayRead,
         EPERM},
        {"another user's file",
         [](const std::string& p) {
             Put(p, "12", 0600);
             ASSERT_EQ(::chown(p.c_str(), c_otherOwnerUid, static_cast<gid_t>(-1)), 0);
         },
         F::c_othersMayWrite, EPERM},
        {"a directory", [](const std::string& p) { ASSERT_EQ(::mkdir(p.c_str(), 0700), 0); }, F::c_othersMayRead,
         EINVAL},
        {"a pipe nobody writes to", [](const std::string& p) { ASSERT_EQ(::mkfifo(p.c_str(), 0600), 0); },
         F::c_othersMayRead, EINVAL},
        {"nothing", [](const std::string&) {}, F::c_othersMayRead, ENOENT},
        {"a file too large", [](const std::string& p) { Put(p, std::string(c_maxOwnedBytes + 1, '1'), 0600); },
         F::c_othersMayRead, EFBIG},
    };
    int n = 0;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // Each case gets its own name (f0, f1 and so on), so what one case plants never meets
        // another's.
        const std::string path = In("f" + std::to_string(n++));
        c.plant(path);
        std::string content = "preset";
        std::string refusal;
        errno = 0;
        const bool read = F::Read(path, c_maxOwnedBytes, F::ePrivateFolder, c.refused, content, refusal);
        EXPECT_EQ(read, c.error == 0) << refusal;
        if (c.error == 0) {
            EXPECT_EQ(content, "12");
        } else {
            EXPECT_EQ(errno, c.error) << refusal;
            EXPECT_EQ(content, "preset");
            // A refusal leaves content at "preset" and always says why.
            EXPECT_FALSE(refusal.empty());
        }
        // Open takes no size bound, so the oversized case is left out of the Open check.
        if (c.error != EFBIG) {
            EXPECT_EQ(F::Open(path, O_RDONLY, F::ePrivateFolder, c.refused, refusal).IsOpen(), c.error == 0);
        }
    }
    // None of the cases, the link and the second name among them, changed the victim.
    EXPECT_EQ(FileContent(m_victim), "victim");
}

// Emptying on open happens only after the file proved to be ours.
TEST_F(OwnerOnlyFileTest, OpenEmptiesOnlyAFileItTakes)
{
    const std::string second = In("second");
    ASSERT_EQ(::link(m_victim.c_str(), second.c_str()), 0);
    std::string refusal;
    // A second name of the victim, opened with O_TRUNC, is refused before anything empties it.
    EXPECT_FALSE(F::Open(second, O_WRONLY | O_TRUNC, F::eSharedFolder, F::c_othersMayRead, refusal).IsOpen());
    EXPECT_EQ(FileContent(m_victim), "victim");

    const std::string foreign = In("foreign");
    Put(foreign, "theirs", 0666);
    ASSERT_EQ(::chown(foreign.c_str(), c_otherOwnerUid, static_cast<gid_t>(-1)), 0);
    // Another user's file is refused even though its 0666 mode is within what c_othersMayWrite
    // allows, and its text is kept.
    EXPECT_FALSE(F::Open(foreign, O_WRONLY | O_TRUNC, F::eSharedFolder, F::c_othersMayWrite, refusal).IsOpen());
    EXPECT_EQ(FileContent(foreign), "theirs");

    const std::string own = In("own");
    Put(own, "old", 0600);
    FileDescriptor fd = F::Open(own, O_WRONLY | O_TRUNC, F::eSharedFolder, F::c_othersMayRead, refusal);
    ASSERT_TRUE(fd.IsOpen()) << refusal;
    // Only the file that proved to be ours was emptied by O_TRUNC.
    EXPECT_EQ(FileContent(own), "");
    // Open with O_CREAT is refused even on a file of this user's own.
    EXPECT_FALSE(F::Open(own, O_WRONLY | O_CREAT, F::eSharedFolder, F::c_othersMayRead, refusal).IsOpen());
}

// A private folder is this user's, no link, and nobody else may enter it; a
// shared folder is taken as it is named.
TEST_F(OwnerOnlyFileTest, FolderRules)
{
    struct Case {
        const char* what;
        std::function<std::string()> make;  // the folder
        // Whether Write with ePrivateFolder and IsPrivateDirectory both accept the folder; with
        // eSharedFolder every folder below is accepted.
        bool privateTaken;
    };
    const Case cases[] = {
        {"a private folder", [this] { return m_private; }, true},
        {"a folder others may enter",
         [this] {
             const std::string d = TempDir() + "/open";
             ::mkdir(d.c_str(), 0700);
             ::chmod(d.c_str(), 0755);
             return d;
         },
         false},
        {"a folder of another user",
         [this] {
             const std::string d = TempDir() + "/theirs";
             ::mkdir(d.c_str(), 0700);
             ::chown(d.c_str(), c_otherOwnerUid, static_cast<gid_t>(-1));
             return d;
         },
         false},
        {"a link to a private folder",
         [this] {
             const std::string d = TempDir() + "/linked";
             ::symlink(m_private.c_str(), d.c_str());
             return d;
         },
         false},
        // Every folder on the way counts, from the root: another user could
        // otherwise choose which of this user's folders a write lands in, or
        // swap the folder under it.
        {"another user's link in a sticky shared folder, to a folder above a private one",
         [this] {
             // A sticky folder every user may write in, as the temporary directory is.
             const std::string shared = Folder(TempDir() + "/shared", c_stickySharedMode);
             const std::string link = shared + "/link";
             ::symlink(TempDir().c_str(), link.c_str());
             // lchown changes the owner of the link itself, not of the folder it points to.
             EXPECT_EQ(::lchown(link.c_str(), c_otherOwnerUid, static_cast<gid_t>(-1)), 0);
             // Through the link this path resolves to m_private, so the check of m_private below
             // shows whether a refused write went through.
             return link + "/private";
         },
         false},
        {"a private folder inside another user's folder",
         [this] { return Folder(Folder(TempDir() + "/theirs", 0755, c_otherOwnerUid) + "/mine", 0700); }, false},
        {"a private folder inside a folder others may write",
         [this] { return Folder(Folder(TempDir() + "/open", 0777) + "/mine", 0700); }, false},
        {"another user's folder in a sticky shared folder",
         [this] {
             const std::string shared = Folder(TempDir() + "/shared", c_stickySharedMode);
             return Folder(Folder(shared + "/theirs", 0755, c_otherOwnerUid) + "/mine", 0700);
         },
         false},
        {"a private folder of ours in a sticky shared folder",
         [this] { return Folder(Folder(TempDir() + "/shared", c_stickySharedMode) + "/mine", 0700); }, true},
        {"a private folder below folders of ours that others may only enter",
         [this] { return Folder(Folder(Folder(TempDir() + "/a", 0755) + "/b", 0755) + "/mine", 0700); }, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // Cases reuse the names shared, theirs, open and a, so whatever an earlier case made under
        // them is removed first.
        for (const char* made : {"/shared", "/theirs", "/open", "/a"})
            std::filesystem::remove_all(TempDir() + made);
        const std::string folder = c.make();
        const std::string path = folder + "/file";
        std::string refusal;
        // The private file is removed so that the check below sees only what this case's private
        // write left there.
        std::filesystem::remove(m_private + "/file");
        EXPECT_EQ(F::Write(path, "x", F::ePrivateFolder, refusal), c.privateTaken) << refusal;
        EXPECT_EQ(F::IsPrivateDirectory(folder, refusal), c.privateTaken) << refusal;
        // m_private/file may exist only when the folder is m_private itself. The link cases
        // resolve there too, so a file there after one of them would mean a refused write went
        // through.
        EXPECT_EQ(std::filesystem::exists(m_private + "/file"), c.privateTaken && folder == m_private);
        EXPECT_TRUE(F::Write(path, "shared", F::eSharedFolder, refusal)) << refusal;
    }
}

TEST_F(OwnerOnlyFileTest, WriteReplacesTheFileWholeAndNeverThroughALink)
{
    const std::string path = In("file");
    // A link to the victim sits at the name; Write must replace the link, not write through it.
    ASSERT_EQ(::symlink(m_victim.c_str(), path.c_str()), 0);
    std::string refusal;
    ASSERT_TRUE(F::Write(path, "new", F::ePrivateFolder, refusal)) << refusal;
    EXPECT_EQ(FileContent(m_victim), "victim");
    struct stat info {};
    ASSERT_EQ(::lstat(path.c_str(), &info), 0);
    EXPECT_TRUE(S_ISREG(info.st_mode));
    // The result gets c_ownerOnlyMode, the mode Write gives when none is passed.
    EXPECT_EQ(info.st_mode & 0777, F::c_ownerOnlyMode);
    EXPECT_EQ(FileContent(path), "new");

    // A name that cannot be replaced keeps what it held and leaves no temporary file.
    const std::string blocked = In("blocked");
    ASSERT_EQ(::mkdir(blocked.c_str(), 0700), 0);
    // A folder with something inside sits at the name, so nothing can replace it.
    ASSERT_EQ(::mkdir((blocked + "/inside").c_str(), 0700), 0);
    // "stem" is passed as the start of the temporary file's name, so the loop below can look for
    // anything the failed write left behind.
    EXPECT_FALSE(F::Write(blocked, "x", F::ePrivateFolder, refusal, F::c_ownerOnlyMode, "stem"));
    size_t entries = 0;
    for (const auto& entry : std::filesystem::directory_iterator(m_private)) {
        EXPECT_EQ(entry.path().filename().string().rfind("stem", 0), std::string::npos) << entry.path();
        ++entries;
    }
    // Only file and blocked remain in m_private.
    EXPECT_EQ(entries, 2u);
}

// The temporary file's name is not built on the file's: a file of the
// longest name a folder takes is replaced whole like any other.
TEST_F(OwnerOnlyFileTest, AFileOfTheLongestNameIsReplaced)
{
    const std::string longest(NAME_MAX, 'n');
    std::string refusal;
    for (const char* content : {"old", "new"})
        ASSERT_TRUE(F::Write(In(longest), content, F::ePrivateFolder, refusal)) << content << ": " << refusal;
    EXPECT_EQ(FileContent(In(longest)), "new");
    std::vector<std::string> names;
    for (const auto& entry : std::filesystem::directory_iterator(m_private))
        names.push_back(entry.path().filename().string());
    // The folder holds that one name only: no temporary file is left beside it.
    EXPECT_EQ(names, std::vector<std::string>{longest});
}

TEST_F(OwnerOnlyFileTest, CreateIsExclusiveAndRemoveTakesOnlyOwnFiles)
{
    std::string refusal;
    const std::string mark = In("mark");
    ASSERT_TRUE(F::Create(mark, F::eSharedFolder, 0600, refusal).IsOpen()) << refusal;
    // A second Create of the same name fails with EEXIST rather than opening the file that is
    // there.
    EXPECT_FALSE(F::Create(mark, F::eSharedFolder, 0600, refusal).IsOpen());
    EXPECT_EQ(errno, EEXIST);

    // A dangling link under the name is not followed to create its target.
    const std::string dangling = In("dangling");
    const std::string target = TempDir() + "/made-through-link";
    ASSERT_EQ(::symlink(target.c_str(), dangling.c_str()), 0);
    EXPECT_FALSE(F::Create(dangling, F::eSharedFolder, 0600, refusal).IsOpen());
    // A dangling link counts as an existing name: Create fails with EEXIST and does not make the
    // link's target.
    EXPECT_EQ(errno, EEXIST);
    EXPECT_FALSE(std::filesystem::exists(target));

    const std::string foreign = In("foreign");
    Put(foreign, "theirs", 0600);
    ASSERT_EQ(::chown(foreign.c_str(), c_otherOwnerUid, static_cast<gid_t>(-1)), 0);
    const std::string link = In("link");
    ASSERT_EQ(::symlink(m_victim.c_str(), link.c_str()), 0);
    EXPECT_FALSE(F::Remove(foreign, F::eSharedFolder, refusal));
    // Another user's file and a link are both refused, and the link is not followed to the victim.
    EXPECT_FALSE(F::Remove(link, F::eSharedFolder, refusal));
    EXPECT_TRUE(std::filesystem::exists(foreign));
    EXPECT_TRUE(std::filesystem::is_symlink(link));
    EXPECT_EQ(FileContent(m_victim), "victim");
    EXPECT_TRUE(F::Remove(mark, F::eSharedFolder, refusal)) << refusal;
    EXPECT_FALSE(std::filesystem::exists(mark));
    EXPECT_FALSE(F::Remove(mark, F::eSharedFolder, refusal));
    // Removing a name that is gone fails with ENOENT.
    EXPECT_EQ(errno, ENOENT);
}

// An existing file is judged before it is opened: a pipe's waiting writer is
// not released and a device is not opened (here the start-up trace's way of
// opening, writing and emptying, in a shared folder).
TEST_F(OwnerOnlyFileTest, LooksAtAnExistingFileBeforeItOpensIt)
{
    std::string refusal;
    WaitingFifoWriter writer(In("pipe"));
    ASSERT_TRUE(writer.WaitUntilWaiting());
    errno = 0;
    // Even with c_othersMayWrite, a pipe is refused with EINVAL, and its writer is still waiting.
    EXPECT_FALSE(F::Open(In("pipe"), O_RDONLY, F::eSharedFolder, F::c_othersMayWrite, refusal).IsOpen());
    EXPECT_EQ(errno, EINVAL) << refusal;
    EXPECT_TRUE(writer.StillWaiting());
    EXPECT_TRUE(writer.ReleaseNow());

    const std::string device = In("null");
    const WatchedDevice watched(device);
    ASSERT_TRUE(watched.Ready());
    errno = 0;
    // The device is refused before any open, so the O_TRUNC given never reaches it.
    EXPECT_FALSE(F::Open(device, O_WRONLY | O_TRUNC, F::eSharedFolder, F::c_othersMayWrite, refusal).IsOpen());
    EXPECT_EQ(errno, EINVAL) << refusal;
    EXPECT_FALSE(watched.Opened());
}

// A file gets the mode asked for whatever the process's umask: peers rely on
// the lock's mode, and a copy's readers on its mode.
TEST_F(OwnerOnlyFileTest, AFileGetsExactlyTheModeAskedFor)
{
    std::string refusal;
    {
        const UmaskGuard usual(c_usualUmask);
        ASSERT_TRUE(F::Create(In("lock"), F::eSharedFolder, c_peerLockMode, refusal).IsOpen()) << refusal;
        // Under umask 022 a plain create of 0626 would give 0604; getting exactly 0626 shows the
        // mode is set whatever the umask.
        EXPECT_EQ(ModeOf(In("lock")), c_peerLockMode);
    }
    {
        const UmaskGuard strict(c_strictUmask);
        ASSERT_TRUE(F::Write(In("copy"), "x", F::ePrivateFolder, refusal, c_worldReadableMode)) << refusal;
        // 0644 under umask 077 would be 0600 if the umask applied.
        EXPECT_EQ(ModeOf(In("copy")), c_worldReadableMode);
    }
}

}  // namespace
