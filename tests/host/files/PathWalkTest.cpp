#include <fcntl.h>
#include <sys/mman.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <chrono>
#include <climits>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <functional>
#include <map>
#include <new>
#include <set>
#include <sstream>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "common/ShownText.h"
#include "host/ActAsUser.h"
#include "host/FileDescriptor.h"
#include "host/files/NamedPath.h"
#include "host/files/PathWalk.h"
#include "tests/support/ChildProcess.h"
#include "tests/support/PrivateMounts.h"
#include "tests/support/SimFixture.h"
#include "tests/support/TestOracleUser.h"
#include "tests/support/WaitUntil.h"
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
// A child that could not set the host up as a case needs it (a mount).
const int c_unmountedExit = 3;

// The process's umask while it lives.
class MakeUmask {
public:
    explicit MakeUmask(mode_t mask) : m_saved(::umask(mask)) {}
    ~MakeUmask() { ::umask(m_saved); }
    MakeUmask(const MakeUmask&) = delete;
    MakeUmask& operator=(const MakeUmask&) = delete;

private:
    mode_t m_saved;
};

// Every entry below `folder`, by its path there, with its type, mode, owner,
// inode and, for a file, content: two looks compare equal only where nothing
// was made, removed, replaced or changed.
std::map<std::string, std::string> TreeBelow(const std::string& folder)
{
    std::map<std::string, std::string> tree;
    std::error_code error;
    for (auto it = std::filesystem::recursive_directory_iterator(folder, error);
         !error && it != std::filesystem::recursive_directory_iterator(); it.increment(error)) {
        struct stat info {};
        const std::string path = it->path().string();
        ::lstat(path.c_str(), &info);
        std::ostringstream seen;
        seen << std::oct << info.st_mode << std::dec << " " << info.st_uid << " " << info.st_ino;
        if (S_ISREG(info.st_mode))
            seen << " [" << std::ifstream(path).rdbuf() << "]";
        tree[path.substr(folder.size())] = seen.str();
    }
    return tree;
}

// The index in `parts` of the component `name`; parts.size() when absent.
size_t ComponentIndex(const std::vector<std::string>& parts, const std::string& name)
{
    return static_cast<size_t>(std::find(parts.begin(), parts.end(), name) - parts.begin());
}

// A stop as an earlier failure left it, none of whose fields matches what a
// walk of `parts` could report: a walk or a making must not pass it on.
PathWalk::Stop StaleStop(const std::vector<std::string>& parts, uid_t owner)
{
    PathWalk::Stop stop;
    stop.reason = PathWalk::Stop::eUnread;
    stop.at = parts.size() + 1;
    stop.error = EIO;
    stop.owner = owner + 1;
    stop.mode = 01;
    return stop;
}

// Sets the walk's hook for one test and clears it again.
class BetweenLookAndOpen {
public:
    explicit BetweenLookAndOpen(PathWalk::BetweenLookAndOpen hook) { PathWalk::SetBetweenLookAndOpen(hook); }
    ~BetweenLookAndOpen() { PathWalk::SetBetweenLookAndOpen(nullptr); }
};

// Sets Make's hook for one case and clears it again.
class MakingHook {
public:
    explicit MakingHook(PathWalk::AfterMaking hook) { PathWalk::SetAfterMaking(std::move(hook)); }
    ~MakingHook() { PathWalk::SetAfterMaking(nullptr); }
    MakingHook(const MakingHook&) = delete;
    MakingHook& operator=(const MakingHook&) = delete;
};

// The entries of `names` (each followed by a space), each with `base` and a
// slash before it, as TreeBelow names them.
std::set<std::string> EntriesNamed(const std::string& names)
{
    std::set<std::string> entries;
    std::istringstream words(names);
    for (std::string name; words >> name;)
        entries.insert("/" + name);
    return entries;
}

// What a making left beside what was there before (`before`), where nothing
// that was there may have changed: the names of the entries it added, or a
// line naming one that changed or went.
std::set<std::string> AddedTo(const std::map<std::string, std::string>& before,
                              const std::map<std::string, std::string>& after)
{
    std::set<std::string> added;
    for (const auto& entry : after)
        if (!before.count(entry.first))
            added.insert(entry.first);
    for (const auto& entry : before) {
        const auto now = after.find(entry.first);
        if (now == after.end())
            added.insert("gone: " + entry.first);
        else if (now->second != entry.second)
            added.insert("changed: " + entry.first);
    }
    return added;
}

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
        PathWalk::SetAfterMaking(nullptr);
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

// What stops a walk, at which of the path's components, and what it met
// there. A link and the kernel's tables stop any walk; a walk of trusted
// folders stops at another user's folder too, and below a folder others may
// write unless that folder is sticky.
TEST_F(PathWalkTest, WhatStopsAWalk)
{
    typedef PathWalk::Stop S;
    const PathWalk::Folders any = PathWalk::eAnyFolders;
    const PathWalk::Folders trusted = PathWalk::eTrustedFolders;
    const std::string base = TempDir() + "/walked";
    ASSERT_EQ(::mkdir(base.c_str(), 0700), 0);
    ASSERT_EQ(::mkdir((base + "/real").c_str(), 0700), 0);
    ASSERT_EQ(::symlink((base + "/real").c_str(), (base + "/link").c_str()), 0);
    std::ofstream(base + "/plain") << c_judged;
    const std::pair<const char*, mode_t> holders[] = {
        {"/open", 0777}, {"/group", 0770}, {"/sticky", 01777}, {"/theirs", 0755}};
    for (const auto& holder : holders) {
        const std::string folder = base + holder.first;
        ASSERT_EQ(::mkdir(folder.c_str(), 0700), 0);
        ASSERT_EQ(::chmod(folder.c_str(), holder.second), 0);
        ASSERT_EQ(::mkdir((folder + "/next").c_str(), 0700), 0);
    }
    const bool privileged = TestOracleUser::Privileged();
    if (privileged) {
        ASSERT_EQ(::chown((base + "/theirs").c_str(), c_sideOwnerUid, static_cast<gid_t>(-1)), 0);
    }

    const struct {
        const char* what;
        std::string path;
        PathWalk::Folders folders;
        S::Reason reason;
        const char* at;  // the component it stopped at
        int error;
        uid_t owner;
        mode_t mode;      // the permission bits it met
        bool otherOwner;  // needs a folder of another user (root alone can give one)
    } cases[] = {
        {"a link on the way", base + "/link/next", trusted, S::eLink, "link", ELOOP, 0, 0, false},
        {"a link as the last, walking any folders", base + "/link", any, S::eLink, "link", ELOOP, 0, 0, false},
        {"a file on the way", base + "/plain/next", trusted, S::eUnopened, "plain", ENOTDIR, 0, 0, false},
        {"a missing folder", base + "/missing/next", trusted, S::eUnopened, "missing", ENOENT, 0, 0, false},
        {"another user's folder", base + "/theirs", trusted, S::eOtherOwner, "theirs", EPERM, c_sideOwnerUid, 0, true},
        {"another user's folder, walking any folders", base + "/theirs/next", any, S::eNone, nullptr, 0, 0, 0, true},
        {"a folder others may write, holding the next", base + "/open/next", trusted, S::eOpenHolder, "next", EPERM, 0,
         0777, false},
        {"a folder its group may write, holding the next", base + "/group/next", trusted, S::eOpenHolder, "next", EPERM,
         0, 0770, false},
        {"a folder others may write, as the last", base + "/open", trusted, S::eNone, nullptr, 0, 0, 0, false},
        {"a folder others may write, walking any folders", base + "/open/next", any, S::eNone, nullptr, 0, 0, 0, false},
        {"a sticky folder others may write, holding the next", base + "/sticky/next", trusted, S::eNone, nullptr, 0, 0,
         0, false},
        {"the kernel's process tables, walking any folders", "/proc/self", any, S::eKernelTables, "proc", EPERM, 0, 0,
         false},
        {"the kernel's system tables", "/sys/kernel", trusted, S::eKernelTables, "sys", EPERM, 0, 0, false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        if (c.otherOwner && !privileged)
            continue;
        const std::vector<std::string> parts = PathWalk::Components(c.path);
        PathWalk::Stop stop = StaleStop(parts, c_sideOwnerUid);
        std::string refusal;
        errno = 0;
        const FileDescriptor fd = PathWalk::Walk(parts, parts.size(), c.folders, stop, refusal);
        const int error = errno;
        EXPECT_EQ(stop.reason, c.reason) << refusal;
        EXPECT_EQ(stop.at, c.at ? ComponentIndex(parts, c.at) : 0u);
        EXPECT_EQ(stop.error, c.error);
        EXPECT_EQ(stop.owner, c.owner);
        EXPECT_EQ(stop.mode & 07777, c.mode);
        if (c.reason != S::eNone) {
            EXPECT_FALSE(fd.IsOpen());
            EXPECT_EQ(error, c.error) << refusal;
            continue;
        }
        ASSERT_TRUE(fd.IsOpen()) << refusal;
        struct stat held {};
        struct stat named {};
        ASSERT_EQ(::fstat(fd.Get(), &held), 0);
        ASSERT_EQ(::lstat(c.path.c_str(), &named), 0);
        EXPECT_EQ(held.st_ino, named.st_ino) << "the walk holds another folder than the path names";
    }
}

// Make, and MakeAt in a held folder, make a missing folder for this user,
// 0700 whatever the umask, in a folder nobody else may change, never through
// a link; what they refuse they leave as it was. A folder already at the name
// is taken as it is, for the caller to judge; one on the way as a walk of
// trusted folders takes one.
TEST_F(PathWalkTest, MakesAMissingFolderForThisUserAlone)
{
    typedef PathWalk::Stop S;
    typedef std::function<void(const std::string& base)> Plant;
    const auto folder = [](const char* name, mode_t mode) -> Plant {
        return [name, mode](const std::string& base) {
            ASSERT_EQ(::mkdir((base + "/" + name).c_str(), 0700), 0);
            ASSERT_EQ(::chmod((base + "/" + name).c_str(), mode), 0);
        };
    };
    const Plant theirs = [](const std::string& base) {
        ASSERT_TRUE(TestOracleUser::MakeFolder(base + "/theirs", 0755));
    };
    // A link to a folder that is not there, which a made folder would bring about.
    const Plant danglingLink = [](const std::string& base) {
        ASSERT_EQ(::symlink("elsewhere", (base + "/link").c_str()), 0);
    };
    const Plant file = [](const std::string& base) { std::ofstream(base + "/plain") << c_judged; };
    const uid_t testUser = TestOracleUser::Uid();
    const std::string longest(NAME_MAX + 1, 'n');
    // How a case makes its folder, and what it needs.
    const int parents = 1;       // every missing folder on the way
    const int heldToo = 2;       // one folder in a held one: MakeAt alike
    const int otherOwner = 4;    // needs a folder of another user (root alone can give one)
    const int actingAsUser = 8;  // made while the thread acts as the test user
    struct Expected {
        S::Reason reason;
        const char* at;  // the component it stopped at
        int error;
        uid_t owner;
        mode_t mode;
    };
    const auto stopped = [](S::Reason reason, const char* at = nullptr, int error = 0, uid_t owner = 0,
                            mode_t mode = 0) {
        return Expected{reason, at, error, owner, mode};
    };
    const struct {
        const char* what;
        Plant plant;       // null: nothing
        std::string path;  // made, below the case's folder
        int how;
        mode_t umask;
        Expected stop;
        const char* made;  // the folders it made, below the case's folder, each followed by a space
    } cases[] = {
        {"a missing folder, umask 0", nullptr, "new", heldToo, 0, stopped(S::eNone), "new "},
        {"a missing folder, umask 0277", nullptr, "new", heldToo, 0277, stopped(S::eNone), "new "},
        {"a missing folder, umask 0777", nullptr, "new", heldToo, 0777, stopped(S::eNone), "new "},
        {"a missing folder, umask 0777, acting as the test user", nullptr, "new", heldToo | actingAsUser, 0777,
         stopped(S::eNone), "new "},
        {"every missing folder, with parents", nullptr, "a/b/c", parents, 0277, stopped(S::eNone), "a a/b a/b/c "},
        {"a missing folder on the way, without parents", nullptr, "a/b", 0, 0, stopped(S::eUnopened, "a", ENOENT), ""},
        {"a link at the name", danglingLink, "link", heldToo, 0, stopped(S::eLink, "link", ELOOP), ""},
        {"a link on the way, with parents", danglingLink, "link/new", parents, 0, stopped(S::eLink, "link", ELOOP), ""},
        {"a file at the name", file, "plain", heldToo, 0, stopped(S::eUnopened, "plain", ENOTDIR), ""},
        {"a folder of this user's at the name", folder("mine", 0755), "mine", heldToo, 0, stopped(S::eNone), ""},
        {"another user's folder at the name", theirs, "theirs", heldToo | otherOwner, 0, stopped(S::eNone), ""},
        {"another user's folder on the way", theirs, "theirs/new", parents | otherOwner, 0,
         stopped(S::eOtherOwner, "theirs", EPERM, testUser), ""},
        {"a folder others may write, to hold it", folder("open", 0777), "open/new", 0, 0,
         stopped(S::eOpenHolder, "new", EPERM, 0, 0777), ""},
        {"a sticky folder others may write, to hold it", folder("sticky", 01777), "sticky/new", 0, 0, stopped(S::eNone),
         "sticky/new "},
        {"a name longer than a folder takes", nullptr, longest, heldToo, 0,
         stopped(S::eUnmade, longest.c_str(), ENAMETOOLONG), ""},
    };
    const bool privileged = TestOracleUser::Privileged();
    int runs = 0;
    for (const auto& c : cases) {
        std::set<std::string> expectMade;
        std::istringstream madeNames(c.made);
        for (std::string name; madeNames >> name;)
            expectMade.insert(name);
        for (const bool inHeld : {false, true}) {
            SCOPED_TRACE(std::string(c.what) + (inHeld ? ", in a held folder" : ""));
            if ((inHeld && !(c.how & heldToo)) || ((c.how & otherOwner) && !privileged))
                continue;
            const bool acting = c.how & actingAsUser;
            const std::string base = TempDir() + "/made" + std::to_string(++runs);
            if (acting) {
                ASSERT_TRUE(TestOracleUser::LetThrough(TempDir()));
                ASSERT_TRUE(TestOracleUser::MakeFolder(base, 0700));
            } else {
                ASSERT_EQ(::mkdir(base.c_str(), 0700), 0);
            }
            if (c.plant)
                c.plant(base);
            const std::map<std::string, std::string> before = TreeBelow(base);
            const std::vector<std::string> parts = PathWalk::Components(base + "/" + c.path);
            const FileDescriptor held(::open(base.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC));
            ASSERT_TRUE(held.IsOpen());
            PathWalk::Stop stop = StaleStop(parts, testUser);
            std::string refusal;
            bool made = expectMade.empty();  // the opposite of what MakeAt is to say
            FileDescriptor fd;
            {
                ActAsUser user;
                if (acting) {
                    ASSERT_TRUE(user.Take(TestOracleUser::Name(), refusal)) << refusal;
                }
                const MakeUmask umask(c.umask);
                fd = inHeld ? PathWalk::MakeAt(held.Get(), c.path, made, stop, refusal)
                            : PathWalk::Make(parts, parts.size(), c.how & parents, stop, refusal);
            }
            EXPECT_EQ(stop.reason, c.stop.reason) << refusal;
            EXPECT_EQ(stop.at, !c.stop.at || inHeld ? 0u : ComponentIndex(parts, c.stop.at));
            EXPECT_EQ(stop.error, c.stop.error);
            EXPECT_EQ(stop.owner, c.stop.owner);
            EXPECT_EQ(stop.mode & 07777, c.stop.mode);
            const std::map<std::string, std::string> after = TreeBelow(base);
            if (c.stop.reason != S::eNone) {
                EXPECT_FALSE(fd.IsOpen());
                EXPECT_EQ(after, before) << "a refused folder changed what was there";
                continue;
            }
            ASSERT_TRUE(fd.IsOpen()) << refusal;
            if (inHeld) {
                EXPECT_EQ(made, !expectMade.empty());
            }
            std::set<std::string> added;
            for (const auto& entry : after) {
                if (!before.count(entry.first))
                    added.insert(entry.first.substr(1));
                else
                    EXPECT_EQ(entry.second, before.at(entry.first)) << entry.first;
            }
            EXPECT_EQ(added, expectMade);
            for (const std::string& name : expectMade) {
                struct stat info {};
                ASSERT_EQ(::lstat((base + "/" + name).c_str(), &info), 0) << name;
                EXPECT_EQ(info.st_mode, S_IFDIR | PathWalk::c_madeMode) << name;
                EXPECT_EQ(info.st_uid, acting ? testUser : ::geteuid()) << name;
            }
            struct stat opened {};
            struct stat named {};
            ASSERT_EQ(::fstat(fd.Get(), &opened), 0);
            ASSERT_EQ(::lstat((base + "/" + c.path).c_str(), &named), 0);
            EXPECT_EQ(opened.st_ino, named.st_ino) << "it holds another folder than the one named";
            if (!expectMade.empty()) {
                EXPECT_EQ(::fcntl(fd.Get(), F_GETFL) & O_PATH, 0) << "a folder made here is not open for reading";
            }
        }
    }
}

// Make with parents refused part way leaves the tree as it was: the folders
// it made go, deepest first, through the folders it holds, and whatever it
// did not make stays. So does a folder it made that somebody put something
// into or made another folder in meanwhile, with the folders that hold it;
// one somebody put in the place of one it made stays too, and the one it
// made stays wherever it was moved.
TEST_F(PathWalkTest, AMakingRefusedPartWayTakesBackWhatItMade)
{
    typedef PathWalk::Stop S;
    const std::string tooLong(NAME_MAX + 1, 'n');
    const uid_t testUser = TestOracleUser::Uid();
    // What another party does meanwhile, below the case's folder, once Make
    // made the folder of that name.
    typedef std::function<void(const std::string& base)> Meanwhile;
    const struct {
        const char* made;
        Meanwhile act;
    } none = {"", nullptr};
    const int otherOwner = 1;    // needs a folder of another user (root alone can give one)
    const int actingAsUser = 2;  // made while the thread acts as the test user
    const struct {
        const char* what;
        const char* before;  // the folders there before, below the case's folder, each followed by a space
        std::string path;    // made, below the case's folder
        decltype(none) meanwhile;
        int how;
        S::Reason reason;
        const char* at;  // the component it stopped at
        int error;
        uid_t owner;
        mode_t mode;
        const char* left;  // what it leaves beside what was there, each followed by a space
    } cases[] = {
        {"a name too long, one folder made before it", "", "B/" + tooLong, none, 0, S::eUnmade, tooLong.c_str(),
         ENAMETOOLONG, 0, 0, ""},
        {"a name too long, two folders made before it", "", "B/a/" + tooLong, none, 0, S::eUnmade, tooLong.c_str(),
         ENAMETOOLONG, 0, 0, ""},
        {"a name too long, three folders made before it", "", "B/a/b/" + tooLong, none, 0, S::eUnmade, tooLong.c_str(),
         ENAMETOOLONG, 0, 0, ""},
        {"a folder there before", "B ", "B/a/b/" + tooLong, none, 0, S::eUnmade, tooLong.c_str(), ENAMETOOLONG, 0, 0,
         ""},
        {"another user's folder made meanwhile on the way",
         "",
         "B/a/c",
         {"B", [](const std::string& base) { ASSERT_TRUE(TestOracleUser::MakeFolder(base + "/B/a", 0755)); }},
         otherOwner,
         S::eOtherOwner,
         "a",
         EPERM,
         testUser,
         0,
         "B B/a "},
        {"a folder made open to others meanwhile on the way",
         "",
         "B/a/c",
         {"B",
          [](const std::string& base) {
              ASSERT_EQ(::mkdir((base + "/B/a").c_str(), 0700), 0);
              ASSERT_EQ(::chmod((base + "/B/a").c_str(), 0777), 0);
          }},
         0,
         S::eOpenFolder,
         "a",
         EPERM,
         0,
         0777,
         "B B/a "},
        {"a file put into a made folder meanwhile",
         "",
         "B/a/b/" + tooLong,
         {"a", [](const std::string& base) { std::ofstream(base + "/B/a/put") << c_judged; }},
         0,
         S::eUnmade,
         tooLong.c_str(),
         ENAMETOOLONG,
         0,
         0,
         "B B/a B/a/put "},
        {"a made folder moved away and another put in its place",
         "",
         "B/a/b/" + tooLong,
         {"a",
          [](const std::string& base) {
              ASSERT_EQ(::rename((base + "/B/a").c_str(), (base + "/B/moved").c_str()), 0);
              ASSERT_EQ(::mkdir((base + "/B/a").c_str(), 0700), 0);
          }},
         0,
         S::eUnmade,
         tooLong.c_str(),
         ENAMETOOLONG,
         0,
         0,
         "B B/a B/moved "},
        {"the right to make in a made folder taken away",
         "",
         "B/a/b",
         {"B", [](const std::string& base) { ASSERT_EQ(::chmod((base + "/B").c_str(), 0500), 0); }},
         otherOwner | actingAsUser,
         S::eUnmade,
         "a",
         EACCES,
         0,
         0,
         ""},
    };
    const bool privileged = TestOracleUser::Privileged();
    int runs = 0;
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        if ((c.how & otherOwner) && !privileged)
            continue;
        const bool acting = c.how & actingAsUser;
        const std::string base = TempDir() + "/refused" + std::to_string(++runs);
        if (acting) {
            ASSERT_TRUE(TestOracleUser::LetThrough(TempDir()));
            ASSERT_TRUE(TestOracleUser::MakeFolder(base, 0700));
        } else {
            ASSERT_EQ(::mkdir(base.c_str(), 0700), 0);
        }
        for (const std::string& folder : EntriesNamed(c.before))
            ASSERT_EQ(::mkdir((base + folder).c_str(), 0700), 0);
        const std::map<std::string, std::string> before = TreeBelow(base);
        const std::vector<std::string> parts = PathWalk::Components(base + "/" + c.path);
        bool met = false;
        const MakingHook hook([&](int, const std::string& name) {
            if (c.meanwhile.act && name == c.meanwhile.made && !met) {
                met = true;
                c.meanwhile.act(base);
            }
        });
        PathWalk::Stop stop = StaleStop(parts, testUser);
        std::string refusal;
        FileDescriptor fd;
        int error = 0;
        {
            ActAsUser user;
            if (acting) {
                ASSERT_TRUE(user.Take(TestOracleUser::Name(), refusal)) << refusal;
            }
            errno = 0;
            fd = PathWalk::Make(parts, parts.size(), true, stop, refusal);
            error = errno;
        }
        EXPECT_EQ(met, c.meanwhile.act != nullptr);
        EXPECT_FALSE(fd.IsOpen());
        EXPECT_EQ(error, c.error) << refusal;
        EXPECT_EQ(stop.reason, c.reason) << refusal;
        EXPECT_EQ(stop.at, ComponentIndex(parts, c.at));
        EXPECT_EQ(stop.error, c.error);
        EXPECT_EQ(stop.owner, c.owner);
        EXPECT_EQ(stop.mode & 07777, c.mode);
        EXPECT_EQ(AddedTo(before, TreeBelow(base)), EntriesNamed(c.left));
    }
}

// A device that has no room for the next folder refuses the making there
// with ENOSPC, whichever folder of the way that is, and the folders made
// before it go: the device holds what it held before, the folder that was
// there before among it. On a host that lets no test mount one, skipped.
TEST_F(PathWalkTest, AMakingThatFillsTheDeviceTakesBackWhatItMade)
{
    const char* const way[] = {"a", "b", "c", "d"};
    for (size_t made = 1; made < sizeof(way) / sizeof(way[0]); ++made) {
        SCOPED_TRACE(std::to_string(made) + " made before the device is full");
        const std::string device = TempDir() + "/device" + std::to_string(made);
        ASSERT_EQ(::mkdir(device.c_str(), 0700), 0);
        const ChildResult result = RunInChild([&](ChildChannel& out) {
            std::string why;
            // The folder there before takes one entry.
            if (!PrivateMounts::MountFewEntries(device, made + 1, why)) {
                out.Say(why);
                return c_unmountedExit;
            }
            if (::mkdir((device + "/B").c_str(), 0700) != 0)
                return c_otherExit;
            std::string path = device + "/B";
            for (const char* name : way)
                path += std::string("/") + name;
            const std::map<std::string, std::string> before = TreeBelow(device);
            const std::vector<std::string> parts = PathWalk::Components(path);
            PathWalk::Stop stop;
            std::string refusal;
            const FileDescriptor fd = PathWalk::Make(parts, parts.size(), true, stop, refusal);
            std::string wrong;
            if (fd.IsOpen())
                wrong += "made; ";
            if (stop.reason != PathWalk::Stop::eUnmade || stop.error != ENOSPC ||
                stop.at != ComponentIndex(parts, way[made]))
                wrong += "stopped otherwise: " + refusal + " at " + std::to_string(stop.at) + "; ";
            for (const std::string& entry : AddedTo(before, TreeBelow(device)))
                wrong += "left " + entry + "; ";
            out.Say(wrong);
            return wrong.empty() ? c_readExit : c_refusedExit;
        });
        if (result.exited && result.exitCode == c_unmountedExit)
            GTEST_SKIP() << "the host lets no test mount a small device: " << result.output;
        EXPECT_TRUE(result.Succeeded()) << result.output;
    }
}

// A folder made but then refused, by Make with parents or by MakeAt, because
// it cannot be given its mode (umask 0777 acting as a user, with no process
// table to reach the held folder through) is taken back. On a host that lets
// no test hide the process table, or act as another user, skipped.
TEST_F(PathWalkTest, AFolderMadeButLeftWithoutItsModeIsTakenBack)
{
    if (!TestOracleUser::Privileged())
        GTEST_SKIP() << "only root acts as another user, whose rights the umask can take away";
    const std::string base = TempDir() + "/unmoded";
    ASSERT_TRUE(TestOracleUser::LetThrough(TempDir()));
    ASSERT_TRUE(TestOracleUser::MakeFolder(base, 0700));
    const ChildResult result = RunInChild([&](ChildChannel& out) {
        std::string why;
        if (!PrivateMounts::HideProc(why)) {
            out.Say(why);
            return c_unmountedExit;
        }
        const std::map<std::string, std::string> before = TreeBelow(base);
        const FileDescriptor held(::open(base.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC));
        const std::vector<std::string> parts = PathWalk::Components(base + "/B/a");
        std::string wrong;
        for (const bool inHeld : {false, true}) {
            const std::string which = inHeld ? "MakeAt: " : "Make: ";
            PathWalk::Stop stop;
            std::string refusal;
            bool made = false;
            FileDescriptor fd;
            {
                ActAsUser user;
                if (!user.Take(TestOracleUser::Name(), refusal)) {
                    out.Say(refusal);
                    return c_otherExit;
                }
                const MakeUmask umask(0777);
                fd = inHeld ? PathWalk::MakeAt(held.Get(), "B", made, stop, refusal)
                            : PathWalk::Make(parts, parts.size(), true, stop, refusal);
            }
            if (fd.IsOpen())
                wrong += which + "made; ";
            if (stop.reason != PathWalk::Stop::eModeUnset || stop.at != (inHeld ? 0u : ComponentIndex(parts, "B")))
                wrong += which + "stopped otherwise: " + refusal + "; ";
            for (const std::string& entry : AddedTo(before, TreeBelow(base)))
                wrong += which + "left " + entry + "; ";
        }
        out.Say(wrong);
        return wrong.empty() ? c_readExit : c_refusedExit;
    });
    if (result.exited && result.exitCode == c_unmountedExit)
        GTEST_SKIP() << "the host lets no test hide the process table: " << result.output;
    EXPECT_TRUE(result.Succeeded()) << result.output;
}

// Two makings side by side, each in a process of its own, round after round:
// one of a valid folder, one refused part way (a name longer than a folder
// takes) below the same folders. The refused one takes back the folders it
// made, one of which the valid one may have found and be about to make in;
// the valid one still makes its folder, every round, and the refused one
// leaves nothing of its own.
TEST_F(PathWalkTest, AMakingRefusedBesideAnotherLeavesTheOtherItsFolder)
{
    const std::string tooLong(NAME_MAX + 1, 'n');
    // Enough rounds for the two to meet in the take-back's few calls many
    // times over, on a loaded machine too.
    const int rounds = 500;
    const struct {
        const char* what;
        const char* valid;
        std::string refused;
        const char* left;  // what a round leaves, each followed by a space
    } cases[] = {
        {"one folder holds both", "x/y", "x/" + tooLong, "x x/y "},
        {"two folders hold both", "x/z/y", "x/z/" + tooLong, "x x/z x/z/y "},
        {"the refused one makes a folder of its own", "x/y", "x/w/" + tooLong, "x x/y "},
    };
    // Where each round's two makings start: neither goes on until both came.
    std::atomic<int>* const arrived = static_cast<std::atomic<int>*>(
        ::mmap(nullptr, sizeof(std::atomic<int>), PROT_READ | PROT_WRITE, MAP_SHARED | MAP_ANONYMOUS, -1, 0));
    ASSERT_NE(arrived, MAP_FAILED);
    int runs = 0;
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        const std::string base = TempDir() + "/beside" + std::to_string(++runs);
        ASSERT_EQ(::mkdir(base.c_str(), 0700), 0);
        for (int round = 0; round < rounds; ++round)
            ASSERT_EQ(::mkdir((base + "/" + std::to_string(round)).c_str(), 0700), 0);
        new (arrived) std::atomic<int>(0);
        // Makes `path` below each round's folder; what went otherwise than
        // `valid` says, one line a round.
        const auto maker = [&](const std::string& path, bool valid) {
            return [&, path, valid](ChildChannel& out) {
                std::string wrong;
                for (int round = 0; round < rounds; ++round) {
                    const int both = 2 * (round + 1);
                    arrived->fetch_add(1);
                    if (!PollUntil([&] { return arrived->load() >= both; }, c_testWaitLimit)) {
                        out.Say("the other making never came to round " + std::to_string(round));
                        return c_otherExit;
                    }
                    const std::vector<std::string> parts =
                        PathWalk::Components(base + "/" + std::to_string(round) + "/" + path);
                    PathWalk::Stop stop;
                    std::string refusal;
                    const FileDescriptor fd = PathWalk::Make(parts, parts.size(), true, stop, refusal);
                    struct stat info {};
                    const bool asValid = fd.IsOpen() && ::fstat(fd.Get(), &info) == 0 && info.st_nlink > 0 &&
                                         stop.reason == PathWalk::Stop::eNone;
                    const bool asRefused = !fd.IsOpen() && stop.reason == PathWalk::Stop::eUnmade &&
                                           stop.error == ENAMETOOLONG && stop.at == parts.size() - 1;
                    if (valid ? !asValid : !asRefused)
                        wrong += "round " + std::to_string(round) + ": " + (fd.IsOpen() ? "made" : refusal) + "\n";
                }
                out.Say(wrong);
                return wrong.empty() ? c_readExit : c_refusedExit;
            };
        };
        const std::vector<ChildResult> results = RunInChildren({maker(c.valid, true), maker(c.refused, false)});
        ASSERT_EQ(results.size(), 2u);
        EXPECT_TRUE(results[0].Succeeded()) << "the valid making failed:\n" << results[0].output;
        EXPECT_TRUE(results[1].Succeeded()) << "the refused making went otherwise:\n" << results[1].output;
        int unlike = 0;
        for (int round = 0; round < rounds; ++round) {
            const std::set<std::string> left = AddedTo({}, TreeBelow(base + "/" + std::to_string(round)));
            if (left != EntriesNamed(c.left) && ++unlike == 1)
                ADD_FAILURE() << "round " << round << " left otherwise than expected";
        }
        EXPECT_EQ(unlike, 0) << "rounds that left otherwise than expected";
    }
    ::munmap(arrived, sizeof(std::atomic<int>));
}

}  // namespace
