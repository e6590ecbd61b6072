#include "tools/demo/DemoHome.h"

#include <dirent.h>
#include <fcntl.h>
#include <stdlib.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstddef>
#include <cstdio>
#include <cstring>
#include <random>

#include "agentshared/AgentNames.h"
#include "agentshared/OraToolEnvironment.h"
#include "common/ShownText.h"
#include "host/files/PathWalk.h"

namespace demoagent {

namespace {

// A log made here is the owner's alone, and so is a folder.
const mode_t c_logMode = 0600;
const mode_t c_folderMode = 0700;
// Where the process reaches the file a descriptor holds.
const char* const c_heldFiles = "/proc/self/fd/";
// The private folder's name before its random part, and that part's length.
const char* const c_privatePrefix = "ora_demo.";
const size_t c_privateRandom = 6;
// Names tried before the private folder is refused: each is taken only by a
// folder that is there, which a random part all but never meets.
const int c_privateTries = 100;

std::string ModeText(mode_t mode)
{
    char text[8];
    std::snprintf(text, sizeof text, "%04o", static_cast<unsigned>(mode & 07777));
    return text;
}

// Removes `name` in `folderFd` and, when it is a folder, what it holds,
// never through a link.
void RemoveTreeAt(int folderFd, const char* name)
{
    const int fd = ::openat(folderFd, name, O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
    if (fd < 0) {
        // A folder the umask left without its owner's bits does not open,
        // but goes while it is empty.
        ::unlinkat(folderFd, name, errno == ENOTDIR || errno == ELOOP ? 0 : AT_REMOVEDIR);
        return;
    }
    DIR* dir = ::fdopendir(fd);
    if (!dir) {
        ::close(fd);
        return;
    }
    while (const struct dirent* entry = ::readdir(dir))
        if (std::strcmp(entry->d_name, ".") != 0 && std::strcmp(entry->d_name, "..") != 0)
            RemoveTreeAt(::dirfd(dir), entry->d_name);
    ::closedir(dir);
    ::unlinkat(folderFd, name, AT_REMOVEDIR);
}

// Notes that this run made `name` in `folderFd`, which `fd` holds; `whole`:
// and what it will hold (MadeEntry).
void Record(int folderFd, const std::string& name, int fd, HeldFolders& held, bool whole = true)
{
    struct stat st {};
    if (::fstat(fd, &st) == 0)
        held.made.push_back(MadeEntry{FileDescriptor(::dup(folderFd)), name, st.st_dev, st.st_ino, whole});
}

// Makes `name` in `folderFd` with mode 0700 and opens it, whatever the umask
// took: a folder left without its owner's bits (umask 0700) opens for root
// only, so it gets its mode through a hold that needs no rights on it. An
// empty descriptor with errno set when it cannot be made or opened; `made`
// tells whether this call made it, and so left it to be taken back, and
// `identity` which folder it made (all zero, which no folder matches, where
// that is not known).
FileDescriptor MakeOwnFolder(int folderFd, const char* name, bool& made, struct stat& identity)
{
    identity = {};
    made = ::mkdirat(folderFd, name, c_folderMode) == 0;
    if (!made)
        return FileDescriptor();
    const int error = errno;
    if (::fstatat(folderFd, name, &identity, AT_SYMLINK_NOFOLLOW) != 0 || !S_ISDIR(identity.st_mode))
        identity = {};
    errno = error;
    const FileDescriptor held(::openat(folderFd, name, O_PATH | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC));
    struct stat madeInfo {};
    if (!held.IsOpen() || ::fstat(held.Get(), &madeInfo) != 0)
        return FileDescriptor();
    if ((madeInfo.st_mode & 07777) != c_folderMode &&
        ::chmod((c_heldFiles + std::to_string(held.Get())).c_str(), c_folderMode) != 0)
        return FileDescriptor();
    FileDescriptor fd(::openat(folderFd, name, O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC));
    struct stat opened {};
    if (!fd.IsOpen() || ::fstat(fd.Get(), &opened) != 0)
        return FileDescriptor();
    if (opened.st_dev != madeInfo.st_dev || opened.st_ino != madeInfo.st_ino) {
        errno = EAGAIN;
        return FileDescriptor();
    }
    return fd;
}

// The name of a folder setting's folder under the home, with its "/".
std::string Leaf(const char* setting)
{
    for (const auto& folder : c_folders)
        if (std::strcmp(folder.first, setting) == 0)
            return folder.second;
    return std::string();
}

// The buffers the jobs read a path of a home's folder into, by their sizes
// (the terminator included): the install folder into the Oracle tools'
// environment's and the start-up's, and the temporary folder, which comes
// back with a closing "/", into the start-up's.
struct HomeBuffer {
    size_t size;
    std::string leaf;
};
std::vector<HomeBuffer> HomeBuffers()
{
    const std::string install = Leaf(StandinSettings::c_homeDir);
    const std::string temp = Leaf(StandinSettings::c_tempDir) + "/";
    return {{OraToolEnvironment::c_dirSize, install},
            {AgentNames::c_pathBufferSize, install},
            {AgentNames::c_pathBufferSize, temp}};
}

// The debug log's entry in the home, opened for appending once judged.
FileDescriptor OpenLog(int homeFd, std::string& refusal)
{
    return PathWalk::OpenAt(
        homeFd, c_debugLogFile + 1, O_WRONLY | O_APPEND,
        [](const struct stat& info, std::string& why) {
            if (!S_ISREG(info.st_mode))
                why = "not a regular file";
            else if (info.st_uid != ::geteuid())
                why = "belongs to user id " + std::to_string(info.st_uid) + ", not to this user";
            else if (info.st_nlink != 1)
                why = "has another name (a hard link)";
            else if ((info.st_mode & 077) != 0)
                why = "is open to others (mode " + ModeText(info.st_mode) +
                      "); a file this program did not make keeps its mode: use one of mode 0600";
            return why.empty();
        },
        refusal);
}

// A folder of the home that is there, judged; an empty text when it may be used.
std::string JudgeFolder(const FileDescriptor& fd, const std::string& dir)
{
    struct stat sub {};
    if (::fstat(fd.Get(), &sub) != 0)
        return dir + ": " + std::strerror(errno);
    if (sub.st_uid != ::geteuid())
        return "folder " + dir + " belongs to user id " + std::to_string(sub.st_uid) + ", not to this user (" +
               std::to_string(::geteuid()) + ")";
    if ((sub.st_mode & 077) != 0)
        return "folder " + dir + " is open to others (mode " + ModeText(sub.st_mode) +
               "); a folder this program did not make keeps its mode: use one of mode 0700";
    return std::string();
}

// The folder `parts` name, reached from the root through folders only root or
// this user could change, made with mode 0700 where it is missing. The whole
// way is judged before the first folder is made: the deepest folder that is
// there must be one nobody else could change, and hold entries only its
// owner could rename (closed to others' writes, or sticky), so that what is
// made in it stays on the way; else nothing is made. The first folder made
// is noted in `held`. A refusal part way takes back the folders it made, and
// nothing else. `removed` when it was refused in a folder it found, or would
// answer one, that a neighbouring making took back meanwhile.
FileDescriptor WalkMakingOnce(const std::vector<std::string>& parts, std::string& refusal, HeldFolders& held,
                              bool& removed)
{
    removed = false;
    size_t there = parts.size();
    FileDescriptor reached;
    for (;; --there) {
        std::string missing;
        reached = PathWalk::Walk(parts, there, PathWalk::eTrustedFolders, missing);
        if (reached.IsOpen())
            break;
        if (errno != ENOENT || there == 0) {
            refusal = missing;
            return FileDescriptor();
        }
    }
    if (there == parts.size()) {
        removed = PathWalk::Removed(reached.Get());
        if (!removed)
            return reached;
        refusal = "cannot make folder " + parts.back() + ": " + std::strerror(ENOENT);
        return FileDescriptor();
    }
    struct stat holder {};
    if (::fstat(reached.Get(), &holder) != 0) {
        refusal =
            "cannot read the status of " + std::string(there ? parts[there - 1] : "/") + ": " + std::strerror(errno);
        return FileDescriptor();
    }
    if ((holder.st_mode & (S_IWGRP | S_IWOTH)) != 0 && (holder.st_mode & S_ISVTX) == 0) {
        refusal = "the folder " + std::string(there ? parts[there - 1] : "/") + " is open to other users";
        return FileDescriptor();
    }
    const FileDescriptor holderFd = std::move(reached);
    FileDescriptor parent(::dup(holderFd.Get()));
    // What this walk made, each in the folder held before it.
    struct MadeOnTheWay {
        FileDescriptor in;
        std::string name;
        struct stat identity;
    };
    std::vector<MadeOnTheWay> way;
    const size_t recorded = held.made.size();
    std::string path;
    for (size_t i = 0; i < there; ++i)
        path += "/" + parts[i];
    for (size_t i = there; i < parts.size(); ++i) {
        bool madeHere = false;
        struct stat identity {};
        FileDescriptor made = MakeOwnFolder(parent.Get(), parts[i].c_str(), madeHere, identity);
        if (!made.IsOpen()) {
            refusal = "cannot make folder " + parts[i] + ": " + std::strerror(errno);
            removed = !madeHere && PathWalk::Removed(parent.Get());
            // Nothing made here is left behind, deepest first; what another
            // made, or put into a folder made here, stays with its folders.
            if (madeHere)
                PathWalk::TakeBack(parent.Get(), parts[i], identity);
            for (auto entry = way.rbegin(); entry != way.rend(); ++entry)
                PathWalk::TakeBack(entry->in.Get(), entry->name, entry->identity);
            held.made.erase(held.made.begin() + static_cast<std::ptrdiff_t>(recorded), held.made.end());
            return FileDescriptor();
        }
        Record(parent.Get(), parts[i], made.Get(), held, false);
        way.push_back(MadeOnTheWay{std::move(parent), parts[i], identity});
        path += "/" + parts[i];
        if (WayHook())
            WayHook()(path);
        parent = std::move(made);
    }
    return PathWalk::Walk(parts, parts.size(), PathWalk::eTrustedFolders, refusal);
}

// WalkMakingOnce, walked again from the root where a folder it found was
// taken back meanwhile by the making that made it, as PathWalk::Make walks
// again.
FileDescriptor WalkMaking(const std::vector<std::string>& parts, std::string& refusal, HeldFolders& held)
{
    for (int walks = 1;; ++walks) {
        bool removed = false;
        FileDescriptor home = WalkMakingOnce(parts, refusal, held, removed);
        if (!removed || walks == PathWalk::c_makeWalks)
            return home;
    }
}

// What a home's setting up answers, with what it made taken back on a refusal.
std::string Refused(const std::string& refusal, HeldFolders& held)
{
    RemoveMade(held);
    return refusal;
}

// Sets the home up: MakeFolders, with the debug log when `withLog`.
std::string Prepare(const std::string& root, bool empty, bool withLog, HeldFolders& held)
{
    std::string refusal;
    // The path helpers' refusals are raw text: shown here, on their way out.
    if (!PathWalk::IsConfined(root, refusal))
        return ShownText::Of(refusal).str();
    // A longer one would be set up, and the job would fail on its first
    // path that does not fit.
    if (root.size() > MaxHomeLength())
        return "the folder's name is " + std::to_string(root.size()) + " bytes long, more than the " +
               std::to_string(MaxHomeLength()) + " the jobs' buffers hold";
    const std::string shown = ShownText::Of(root).str();
    const std::vector<std::string> parts = PathWalk::Components(root);
    held.home = WalkMaking(parts, refusal, held);
    if (!held.home.IsOpen())
        return shown + ": " + ShownText::Of(refusal).str();
    const int home = held.home.Get();
    struct stat st {};
    if (::fstat(home, &st) != 0 || !S_ISDIR(st.st_mode))
        return Refused(shown + " is not a folder", held);
    if (st.st_uid != ::geteuid())
        return Refused("folder " + shown + " belongs to user id " + std::to_string(st.st_uid) + ", not to this user",
                       held);
    if ((st.st_mode & (S_IWGRP | S_IWOTH)) != 0)
        return Refused("folder " + shown + " is open to others' writes (mode " + ModeText(st.st_mode) + ")", held);
    if (CheckHook())
        CheckHook()(root);
    const std::string under = root == "/" ? std::string() : root;
    // Everything that is there is judged before anything is made.
    std::vector<FileDescriptor> folders;
    for (const auto& folder : c_folders) {
        const char* name = folder.second + 1;
        const std::string dir = ShownText::Of(under + folder.second).str();
        if (empty)
            RemoveTreeAt(home, name);
        FileDescriptor fd(::openat(home, name, O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC));
        if (!fd.IsOpen() && (errno == ELOOP || errno == ENOTDIR))
            return Refused(dir + " is not a folder (no link is followed)", held);
        if (!fd.IsOpen() && errno != ENOENT)
            return Refused(dir + ": " + std::strerror(errno), held);
        const std::string wrong = fd.IsOpen() ? JudgeFolder(fd, dir) : std::string();
        if (!wrong.empty())
            return Refused(wrong, held);
        folders.push_back(std::move(fd));
    }
    const std::string log = ShownText::Of(under + c_debugLogFile).str();
    struct stat logInfo {};
    const bool logThere = withLog && ::fstatat(home, c_debugLogFile + 1, &logInfo, AT_SYMLINK_NOFOLLOW) == 0;
    if (withLog && !logThere && errno != ENOENT)
        return Refused("cannot open " + log + ": " + std::strerror(errno), held);
    if (logThere) {
        held.log = OpenLog(home, refusal);
        if (!held.log.IsOpen())
            return Refused(log + ": " + ShownText::Of(refusal).str(), held);
    }
    // Then only what is missing is made, the owner's alone whatever the
    // umask takes.
    for (size_t i = 0; i < folders.size(); ++i) {
        if (folders[i].IsOpen())
            continue;
        const char* name = c_folders[i].second + 1;
        const std::string dir = ShownText::Of(under + c_folders[i].second).str();
        bool madeHere = false;
        struct stat identity {};
        folders[i] = MakeOwnFolder(home, name, madeHere, identity);
        if (!folders[i].IsOpen()) {
            const std::string why = std::strerror(errno);
            if (madeHere)
                PathWalk::TakeBack(home, name, identity);
            return Refused("cannot make folder " + dir + ": " + why, held);
        }
        Record(home, name, folders[i].Get(), held);
    }
    if (withLog && !logThere) {
        held.log = FileDescriptor(::openat(home, c_debugLogFile + 1,
                                           O_WRONLY | O_APPEND | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, c_logMode));
        if (held.log.IsOpen())
            Record(home, c_debugLogFile + 1, held.log.Get(), held);
        if (!held.log.IsOpen() || ::fchmod(held.log.Get(), c_logMode) != 0)
            return Refused("cannot open " + log + ": " + std::strerror(errno), held);
    }
    // The names go out only while they still reach the folders checked.
    const FileDescriptor now = PathWalk::Walk(parts, parts.size(), PathWalk::eTrustedFolders, refusal);
    struct stat named {};
    if (!now.IsOpen() || ::fstat(now.Get(), &named) != 0 || named.st_dev != st.st_dev || named.st_ino != st.st_ino)
        return Refused("folder " + shown + " was replaced while it was set up", held);
    held.folders = std::move(folders);
    for (const auto& folder : c_folders)
        setenv(folder.first, (under + folder.second).c_str(), 1);
    return std::string();
}

}  // namespace

BetweenCheckAndUse& CheckHook()
{
    static BetweenCheckAndUse hook;
    return hook;
}

AfterMakingOnTheWay& WayHook()
{
    static AfterMakingOnTheWay hook;
    return hook;
}

std::string MakeFolders(const std::string& root, bool empty, HeldFolders& held)
{
    return Prepare(root, empty, false, held);
}

std::string MakeKeptHome(const std::string& root, HeldFolders& held) { return Prepare(root, false, true, held); }

size_t MaxHomeLength()
{
    size_t longest = static_cast<size_t>(-1);
    for (const HomeBuffer& buffer : HomeBuffers())
        longest = std::min(longest, buffer.size - 1 - buffer.leaf.size());
    return longest;
}

std::string MakePrivateFolder(const std::string& base, std::string& path, HeldFolders& held)
{
    std::string refusal;
    if (!PathWalk::IsConfined(base, refusal))
        return ShownText::Of(refusal).str();
    std::string under;
    for (const std::string& part : PathWalk::Components(base))
        under += "/" + part;
    const size_t length = under.size() + 1 + std::strlen(c_privatePrefix) + c_privateRandom;
    if (length > MaxHomeLength())
        return "the private folder's name would be " + std::to_string(length) + " bytes long, more than the " +
               std::to_string(MaxHomeLength()) + " the jobs' buffers hold";
    const FileDescriptor place =
        PathWalk::Walk(PathWalk::Components(base), std::string::npos, PathWalk::eTrustedFolders, refusal);
    struct stat st {};
    if (!place.IsOpen())
        return ShownText::Of(refusal).str();
    if (::fstat(place.Get(), &st) != 0)
        return std::strerror(errno);
    // Nobody else may rename what is made there: a folder closed to others'
    // writes, or a sticky one.
    if ((st.st_mode & (S_IWGRP | S_IWOTH)) != 0 && (st.st_mode & S_ISVTX) == 0)
        return "the folder is open to other users (mode " + ModeText(st.st_mode) + ")";
    static const char c_letters[] = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789";
    std::random_device random;
    std::uniform_int_distribution<size_t> pick(0, sizeof c_letters - 2);
    for (int tries = 0; tries < c_privateTries; ++tries) {
        std::string name = c_privatePrefix;
        for (size_t i = 0; i < c_privateRandom; ++i)
            name += c_letters[pick(random)];
        bool made = false;
        struct stat identity {};
        const FileDescriptor fd = MakeOwnFolder(place.Get(), name.c_str(), made, identity);
        if (fd.IsOpen()) {
            Record(place.Get(), name, fd.Get(), held);
            path = under + "/" + name;
            return std::string();
        }
        const int error = errno;
        if (made)
            PathWalk::TakeBack(place.Get(), name, identity);
        if (made || error != EEXIST)
            return "cannot make a private folder there: " + std::string(std::strerror(error));
    }
    return "cannot make a private folder there: every name tried was taken";
}

void RemoveMade(HeldFolders& held)
{
    for (auto entry = held.made.rbegin(); entry != held.made.rend(); ++entry) {
        const char* name = entry->name.c_str();
        const FileDescriptor now(::openat(entry->in.Get(), name, O_PATH | O_NOFOLLOW | O_CLOEXEC));
        struct stat st {};
        if (!now.IsOpen() || ::fstat(now.Get(), &st) != 0 || st.st_dev != entry->dev || st.st_ino != entry->ino)
            continue;
        if (entry->whole)
            RemoveTreeAt(entry->in.Get(), name);
        else
            PathWalk::TakeBack(entry->in.Get(), entry->name, st);
    }
    held.made.clear();
}

void ForgetFolders()
{
    for (const auto& folder : c_folders)
        unsetenv(folder.first);
}

}  // namespace demoagent
