#include "host/files/PathWalk.h"

#include <algorithm>
#include <cerrno>
#include <climits>
#include <utility>

#include <fcntl.h>
#include <linux/magic.h>
#include <sys/vfs.h>
#include <unistd.h>

#include "host/ActAsUser.h"
#include "host/Refusal.h"
#include "host/SystemName.h"

namespace {

const uid_t c_rootUid = 0;
const mode_t c_othersWrite = S_IWGRP | S_IWOTH;
// The file a descriptor of this process holds, reopened by its number.
const char* const c_heldFileFolder = "/proc/self/fd/";
// What a reopen answers when there is no such folder to reopen through.
const int c_noReopen = ENOTSUP;

PathWalk::BetweenLookAndOpen& Hook()
{
    static PathWalk::BetweenLookAndOpen hook;
    return hook;
}

PathWalk::AfterMaking& MadeHook()
{
    static PathWalk::AfterMaking hook;
    return hook;
}

// Made while the library loads, before any thread can fork: a child forked
// while another thread is still making them would wait for them forever.
[[maybe_unused]] const bool g_hookMadeAtLoad = (Hook(), MadeHook(), true);

// Notes in `stop` what stopped the walk at component `at`, and in `refusal`
// and errno why, in the walk's words; answers false.
bool Halt(PathWalk::Stop& stop, PathWalk::Stop::Reason reason, size_t at, int error, std::string& refusal,
          const std::string& why)
{
    stop = PathWalk::Stop();
    stop.reason = reason;
    stop.at = at;
    stop.error = error;
    return Refusal::Refuse(refusal, why, error);
}

// Whether the entry `fd` holds lies outside the kernel's process and system
// tables. What those hold is the kernel's view of a process or a device, the
// agent's own among them (its memory layout, its descriptors' positions),
// which no user's path may name for the agent to read or write: its own
// /proc/self/fd reopen, which PathWalk names itself, is the only use here.
// Anything mounted beneath /sys is reached through it, so it is refused too.
bool OffKernelTables(int fd, const std::string& name, size_t at, PathWalk::Stop& stop, std::string& refusal)
{
    struct statfs where;
    if (::fstatfs(fd, &where) != 0)
        return Halt(stop, PathWalk::Stop::eUnread, at, errno, refusal,
                    "cannot read the file system of " + std::string(name));
    if (where.f_type == PROC_SUPER_MAGIC || where.f_type == SYSFS_MAGIC)
        return Halt(stop, PathWalk::Stop::eKernelTables, at, EPERM, refusal,
                    std::string(name) + " is in the kernel's process or system tables");
    return true;
}

// Whether a folder of eTrustedFolders may hold `entry`, the next folder on the way.
bool MayHold(const struct stat& folder, const struct stat& entry, const std::string& folderName,
             const std::string& entryName, size_t at, PathWalk::Stop& stop, std::string& refusal)
{
    if (!PathWalk::IsTrustedOwner(entry.st_uid)) {
        Halt(stop, PathWalk::Stop::eOtherOwner, at, EPERM, refusal,
             "the folder " + std::string(entryName) + " is owned by another user");
        stop.owner = entry.st_uid;
        return false;
    }
    // A sticky folder lets only the owners of an entry and of the folder
    // rename or remove it, and both are trusted by now.
    if (PathWalk::KeepsEntries(folder))
        return true;
    Halt(stop, PathWalk::Stop::eOpenHolder, at, EPERM, refusal,
         "the folder " + std::string(folderName) + " is open to other users");
    stop.mode = folder.st_mode;
    return false;
}

// Opens the folder `name` in `folderFd` without following a link, as `flags`
// open it (O_PATH, or O_RDONLY for a folder made here), with its status in
// `info`; the stop says which rule refused it.
FileDescriptor OpenFolderAt(int folderFd, const std::string& name, int flags, size_t at, struct stat& info,
                            PathWalk::Stop& stop, std::string& refusal)
{
    FileDescriptor next(::openat(folderFd, name.c_str(), flags | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC));
    if (!next.IsOpen()) {
        const int error = errno;
        struct stat entry;
        const bool link = ::fstatat(folderFd, name.c_str(), &entry, AT_SYMLINK_NOFOLLOW) == 0 && S_ISLNK(entry.st_mode);
        if (link)
            Halt(stop, PathWalk::Stop::eLink, at, ELOOP, refusal, std::string(name) + " is a link");
        else
            Halt(stop, PathWalk::Stop::eUnopened, at, error, refusal, "cannot open the folder " + std::string(name));
        return FileDescriptor();
    }
    if (::fstat(next.Get(), &info) != 0) {
        Halt(stop, PathWalk::Stop::eUnread, at, errno, refusal, "cannot read the status of " + std::string(name));
        return FileDescriptor();
    }
    if (!OffKernelTables(next.Get(), name, at, stop, refusal))
        return FileDescriptor();
    return next;
}

// Walks as PathWalk::Walk does, and leaves `fd` holding the deepest folder
// reached, `reached` components in, with `info` its status; the stop says
// why it went no further when it stopped short of `count`.
FileDescriptor WalkAsFar(const std::vector<std::string>& parts, size_t count, PathWalk::Folders folders,
                         size_t& reached, struct stat& info, PathWalk::Stop& stop, std::string& refusal)
{
    stop = PathWalk::Stop();
    reached = 0;
    const std::string root = "/";
    FileDescriptor fd(::open(root.c_str(), O_PATH | O_DIRECTORY | O_CLOEXEC));
    if (!fd.IsOpen()) {
        Halt(stop, PathWalk::Stop::eRoot, 0, errno, refusal, "cannot open the root folder");
        return fd;
    }
    if (::fstat(fd.Get(), &info) != 0) {
        Halt(stop, PathWalk::Stop::eRoot, 0, errno, refusal, "cannot read the status of the root folder");
        return FileDescriptor();
    }
    if (folders == PathWalk::eTrustedFolders && !PathWalk::IsTrustedOwner(info.st_uid)) {
        Halt(stop, PathWalk::Stop::eRootOwner, 0, EPERM, refusal, "the root folder is owned by another user");
        stop.owner = info.st_uid;
        return FileDescriptor();
    }
    std::string name = root;
    for (size_t i = 0; i < count && i < parts.size(); ++i) {
        struct stat entry;
        FileDescriptor next = OpenFolderAt(fd.Get(), parts[i], O_PATH, i, entry, stop, refusal);
        if (!next.IsOpen())
            return fd;
        if (folders == PathWalk::eTrustedFolders && !MayHold(info, entry, name, parts[i], i, stop, refusal))
            return fd;
        fd = std::move(next);
        info = entry;
        name = parts[i];
        reached = i + 1;
    }
    stop = PathWalk::Stop();
    return fd;
}

// Gives a folder made here, which `fd` holds, its mode and leaves `fd` open
// for reading it, with `info` its status. One only held (O_PATH) is changed
// and opened through its held reopen, never by its name again.
bool GiveMadeMode(FileDescriptor& fd, struct stat& info)
{
    const int flags = ::fcntl(fd.Get(), F_GETFL);
    if (flags < 0)
        return false;
    if (!(flags & O_PATH))
        return ::fchmod(fd.Get(), PathWalk::c_madeMode) == 0 && ::fstat(fd.Get(), &info) == 0;
    const std::string heldFolder = c_heldFileFolder + std::to_string(fd.Get());
    if (::chmod(heldFolder.c_str(), PathWalk::c_madeMode) != 0)
        return false;
    FileDescriptor opened(::open(heldFolder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC));
    if (!opened.IsOpen() || ::fstat(opened.Get(), &info) != 0)
        return false;
    fd = std::move(opened);
    return true;
}

// A folder one making made, in the folder held before it.
struct MadeFolder {
    FileDescriptor in;
    std::string name;
    struct stat info;
};

// Makes the folder `name` in `folderFd`, the `at`th of a path, or opens the
// one somebody made there first (`made` false), once.
FileDescriptor MakeOrOpenIn(int folderFd, const std::string& name, size_t at, bool& made, struct stat& info,
                            PathWalk::Stop& stop, std::string& refusal)
{
    made = ::mkdirat(folderFd, name.c_str(), PathWalk::c_madeMode) == 0;
    if (!made && errno != EEXIST) {
        Halt(stop, PathWalk::Stop::eUnmade, at, errno, refusal, "cannot make the folder " + std::string(name));
        return FileDescriptor();
    }
    // What was made, for a refusal below to take back: whatever has the name
    // by the time it is opened may be another's.
    struct stat madeInfo {};
    const bool known =
        made && ::fstatat(folderFd, name.c_str(), &madeInfo, AT_SYMLINK_NOFOLLOW) == 0 && S_ISDIR(madeInfo.st_mode);
    const auto refused = [&]() {
        if (known)
            PathWalk::TakeBack(folderFd, name, madeInfo);
        return FileDescriptor();
    };
    // Opened for reading, as the folder a caller then uses; one this user may
    // not read is only held: one that somebody else made first, to be judged,
    // or one made here whose owner's bits the umask took, to be given its mode.
    FileDescriptor fd = OpenFolderAt(folderFd, name, O_RDONLY, at, info, stop, refusal);
    if (!fd.IsOpen() && stop.reason == PathWalk::Stop::eUnopened && stop.error == EACCES)
        fd = OpenFolderAt(folderFd, name, O_PATH, at, info, stop, refusal);
    if (!fd.IsOpen()) {
        if (made && stop.reason == PathWalk::Stop::eUnopened)
            Halt(stop, PathWalk::Stop::eUnmade, at, stop.error, refusal, "cannot make the folder " + std::string(name));
        return refused();
    }
    if (made && (info.st_mode & 07777) != PathWalk::c_madeMode) {
        if (!GiveMadeMode(fd, info)) {
            Halt(stop, PathWalk::Stop::eModeUnset, at, errno, refusal,
                 "cannot give the folder " + std::string(name) + " its mode");
            fd.Reset();
            return refused();
        }
    }
    return fd;
}

// MakeOrOpenIn, again where the folder it found was gone before it was
// opened: see PathWalk::MakeAt.
FileDescriptor MakeIn(int folderFd, const std::string& name, size_t at, bool& made, struct stat& info,
                      PathWalk::Stop& stop, std::string& refusal)
{
    for (int tries = 1;; ++tries) {
        FileDescriptor fd = MakeOrOpenIn(folderFd, name, at, made, info, stop, refusal);
        // One found there but gone before it was opened was taken back by the
        // making that made it: the name is free again, for this one to make.
        const bool gone = !fd.IsOpen() && !made && stop.reason == PathWalk::Stop::eUnopened && stop.error == ENOENT;
        if (!gone || tries == PathWalk::c_makeWalks)
            return fd;
    }
}

// One walk of PathWalk::Make, `count` parts long (at least one). `removed`
// when it met a folder that was there, or one it returned, removed meanwhile:
// a neighbouring making refused part way takes back the folders it made, and
// one this walk found made and held may be among them. What this walk made is
// then taken back as on a refusal, for the next walk to make again.
FileDescriptor MakeWalk(const std::vector<std::string>& parts, size_t count, bool parents, PathWalk::Stop& stop,
                        std::string& refusal, bool& removed)
{
    removed = false;
    size_t reached = 0;
    struct stat info;
    FileDescriptor fd = WalkAsFar(parts, count - 1, PathWalk::eTrustedFolders, reached, info, stop, refusal);
    const bool missing = stop.reason == PathWalk::Stop::eUnopened && stop.error == ENOENT && stop.at == reached;
    if (missing && fd.IsOpen() && PathWalk::Removed(fd.Get())) {
        removed = true;
        return FileDescriptor();
    }
    if (stop.reason != PathWalk::Stop::eNone && !(parents && missing))
        return FileDescriptor();
    // A refusal part way leaves the tree as it was: what this call made goes,
    // deepest first, each through the folder held before it.
    std::vector<MadeFolder> madeHere;
    const auto refused = [&madeHere]() {
        for (auto folder = madeHere.rbegin(); folder != madeHere.rend(); ++folder)
            PathWalk::TakeBack(folder->in.Get(), folder->name, folder->info);
        return FileDescriptor();
    };
    for (size_t i = reached; i < count; ++i) {
        // Nobody else may swap what is made here for something of theirs.
        if (!PathWalk::KeepsEntries(info)) {
            Halt(stop, PathWalk::Stop::eOpenHolder, i, EPERM, refusal,
                 "the folder " + (i == 0 ? std::string("/") : parts[i - 1]) + " is open to other users");
            stop.mode = info.st_mode;
            return refused();
        }
        bool made = false;
        struct stat entry;
        FileDescriptor next = MakeIn(fd.Get(), parts[i], i, made, entry, stop, refusal);
        if (!next.IsOpen()) {
            removed = PathWalk::Removed(fd.Get());
            return refused();
        }
        const bool last = i + 1 == count;
        if (!made && !last) {
            // Somebody else's made meanwhile is taken as the walk takes one.
            if (!PathWalk::IsTrustedOwner(entry.st_uid)) {
                Halt(stop, PathWalk::Stop::eOtherOwner, i, EPERM, refusal,
                     "the folder " + std::string(parts[i]) + " is owned by another user");
                stop.owner = entry.st_uid;
                return refused();
            }
            if (!PathWalk::KeepsEntries(entry)) {
                Halt(stop, PathWalk::Stop::eOpenFolder, i, EPERM, refusal,
                     "the folder " + std::string(parts[i]) + " is open to other users");
                stop.mode = entry.st_mode;
                return refused();
            }
        }
        if (made) {
            madeHere.push_back(MadeFolder{std::move(fd), parts[i], entry});
            if (MadeHook())
                MadeHook()(madeHere.back().in.Get(), parts[i]);
        }
        fd = std::move(next);
        info = entry;
    }
    // A last folder found may be one a neighbouring making took back by
    // now: the caller would make what it keeps in a folder no name reaches.
    if (PathWalk::Removed(fd.Get())) {
        Halt(stop, PathWalk::Stop::eUnmade, count - 1, ENOENT, refusal,
             "cannot make the folder " + std::string(parts[count - 1]));
        removed = true;
        return refused();
    }
    stop = PathWalk::Stop();
    return fd;
}

}  // namespace

FileDescriptor PathWalk::MakeAt(int folderFd, const std::string& name, bool& made, Stop& stop, std::string& refusal)
{
    struct stat info;
    FileDescriptor fd = MakeIn(folderFd, name, 0, made, info, stop, refusal);
    if (fd.IsOpen())
        stop = Stop();
    return fd;
}

void PathWalk::TakeBack(int folderFd, const std::string& name, const struct stat& made)
{
    // Only root or this user could swap the entry between the look and the
    // removal: the folder holding it keeps its entries.
    const int saved = errno;
    struct stat now;
    if (::fstatat(folderFd, name.c_str(), &now, AT_SYMLINK_NOFOLLOW) == 0 && S_ISDIR(now.st_mode) &&
        now.st_dev == made.st_dev && now.st_ino == made.st_ino)
        ::unlinkat(folderFd, name.c_str(), AT_REMOVEDIR);
    errno = saved;
}

bool PathWalk::Removed(int folderFd)
{
    struct stat info;
    return ::fstat(folderFd, &info) == 0 && info.st_nlink == 0;
}

bool PathWalk::IsTrustedOwner(uid_t uid) { return uid == c_rootUid || uid == ActAsUser::FileUser(); }

bool PathWalk::IsClosed(const struct stat& info) { return !(info.st_mode & c_othersWrite); }

bool PathWalk::KeepsEntries(const struct stat& info) { return IsClosed(info) || (info.st_mode & S_ISVTX); }

bool PathWalk::IsConfined(const std::string& path, std::string& refusal)
{
    if (path.empty() || path[0] != '/')
        return Refusal::Refuse(refusal, "[" + std::string(path) + "] is not an absolute path", EINVAL);
    if (SystemName::HoldsControl(path))
        return Refusal::Refuse(refusal, "[" + std::string(path) + "] holds a control character", EINVAL);
    if (path.size() >= PATH_MAX)
        return Refusal::Refuse(refusal, "the path is longer than the system can name", ENAMETOOLONG);
    for (const std::string& part : Components(path))
        if (part == "..")
            return Refusal::Refuse(refusal, "[" + std::string(path) + "] climbs out of a folder", EINVAL);
    return true;
}

std::vector<std::string> PathWalk::Components(const std::string& path)
{
    std::vector<std::string> parts;
    size_t from = 0;
    while (from <= path.size()) {
        size_t slash = path.find('/', from);
        if (slash == std::string::npos)
            slash = path.size();
        const std::string part = path.substr(from, slash - from);
        if (!part.empty() && part != ".")
            parts.push_back(part);
        from = slash + 1;
    }
    return parts;
}

FileDescriptor PathWalk::Walk(const std::vector<std::string>& parts, size_t count, Folders folders,
                              std::string& refusal)
{
    Stop stop;
    return Walk(parts, count, folders, stop, refusal);
}

FileDescriptor PathWalk::Walk(const std::vector<std::string>& parts, size_t count, Folders folders, Stop& stop,
                              std::string& refusal)
{
    size_t reached = 0;
    struct stat info;
    FileDescriptor fd = WalkAsFar(parts, count, folders, reached, info, stop, refusal);
    return stop.reason == Stop::eNone ? std::move(fd) : FileDescriptor();
}

FileDescriptor PathWalk::Make(const std::vector<std::string>& parts, size_t count, bool parents, Stop& stop,
                              std::string& refusal)
{
    count = std::min(count, parts.size());
    if (count == 0)
        return Walk(parts, 0, eTrustedFolders, stop, refusal);
    for (int walks = 1;; ++walks) {
        bool removed = false;
        FileDescriptor fd = MakeWalk(parts, count, parents, stop, refusal, removed);
        if (!removed || walks == c_makeWalks)
            return fd;
    }
}

FileDescriptor PathWalk::Hold(int folderFd, const std::string& name, struct stat& info, std::string& refusal)
{
    // Opens no file, so no device's open runs and no pipe's writer is
    // released, and follows no link.
    FileDescriptor held(::openat(folderFd, name.c_str(), O_PATH | O_NOFOLLOW | O_CLOEXEC));
    if (!held.IsOpen())
        return Refusal::Refused(refusal, "cannot open " + std::string(name), errno);
    if (::fstat(held.Get(), &info) != 0)
        return Refusal::Refused(refusal, "cannot read the status of " + std::string(name), errno);
    if (S_ISLNK(info.st_mode))
        return Refusal::Refused(refusal, std::string(name) + " is a link", ELOOP);
    Stop stop;
    if (!OffKernelTables(held.Get(), name, 0, stop, refusal))
        return FileDescriptor();
    return held;
}

FileDescriptor PathWalk::OpenAt(int folderFd, const std::string& name, int flags, const Accept& accept,
                                std::string& refusal)
{
    struct stat judged;
    const FileDescriptor held = Hold(folderFd, name, judged, refusal);
    if (!held.IsOpen())
        return FileDescriptor();
    if (!accept(judged, refusal))
        return FileDescriptor();
    if (Hook())
        Hook()(folderFd, name, held.Get());
    // The file held, whatever has the name by now. The process's own
    // descriptors stay reachable there while a thread acts as another user.
    const std::string heldFile = c_heldFileFolder + std::to_string(held.Get());
    FileDescriptor fd(::open(heldFile.c_str(), (flags & ~O_NOFOLLOW) | O_NOCTTY | O_NONBLOCK | O_CLOEXEC));
    if (!fd.IsOpen()) {
        // The entry is held, so "no such file" here means no /proc to reopen
        // it through, never that the name is free: a caller that takes a
        // missing file as one not named must not take this one so.
        const int error = errno;
        return Refusal::Refused(refusal, "cannot open the file held as " + std::string(name),
                                error == ENOENT ? c_noReopen : error);
    }
    struct stat opened;
    if (::fstat(fd.Get(), &opened) != 0)
        return Refusal::Refused(refusal, "cannot read the status of " + std::string(name), errno);
    if (opened.st_dev != judged.st_dev || opened.st_ino != judged.st_ino)
        return Refusal::Refused(refusal, std::string(name) + " was replaced while it was opened", EAGAIN);
    return fd;
}

void PathWalk::SetBetweenLookAndOpen(BetweenLookAndOpen hook) { Hook() = std::move(hook); }

void PathWalk::SetAfterMaking(AfterMaking hook) { MadeHook() = std::move(hook); }
