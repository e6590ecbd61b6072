#include "host/files/PathWalk.h"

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

// Made while the library loads, before any thread can fork: a child forked
// while another thread is still making it would wait for it forever.
[[maybe_unused]] const bool g_hookMadeAtLoad = (Hook(), true);

// A component or path for a refusal, which it must not break into lines.

// Whether the entry `fd` holds lies outside the kernel's process and system
// tables. What those hold is the kernel's view of a process or a device, the
// agent's own among them (its memory layout, its descriptors' positions),
// which no user's path may name for the agent to read or write: its own
// /proc/self/fd reopen, which PathWalk names itself, is the only use here.
// Anything mounted beneath /sys is reached through it, so it is refused too.
bool OffKernelTables(int fd, const std::string& name, std::string& refusal)
{
    struct statfs where;
    if (::fstatfs(fd, &where) != 0)
        return Refusal::Refuse(refusal, "cannot read the file system of " + std::string(name), errno);
    if (where.f_type == PROC_SUPER_MAGIC || where.f_type == SYSFS_MAGIC)
        return Refusal::Refuse(refusal, std::string(name) + " is in the kernel's process or system tables", EPERM);
    return true;
}

// Root, or the user whose rights the thread's file calls carry: the
// process's own, or the one it acts as for a path that user named.
bool IsTrustedOwner(uid_t uid) { return uid == c_rootUid || uid == ActAsUser::FileUser(); }

// Whether a folder of eTrustedFolders may hold `entry`, the next folder on the way.
bool MayHold(const struct stat& folder, const struct stat& entry, const std::string& folderName,
             const std::string& entryName, std::string& refusal)
{
    if (!IsTrustedOwner(entry.st_uid))
        return Refusal::Refuse(refusal, "the folder " + std::string(entryName) + " is owned by another user", EPERM);
    if (!(folder.st_mode & c_othersWrite))
        return true;
    // A sticky folder lets only the owners of an entry and of the folder
    // rename or remove it, and both are trusted by now.
    if (folder.st_mode & S_ISVTX)
        return true;
    return Refusal::Refuse(refusal, "the folder " + std::string(folderName) + " is open to other users", EPERM);
}

}  // namespace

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
    const std::string root = "/";
    FileDescriptor fd(::open(root.c_str(), O_PATH | O_DIRECTORY | O_CLOEXEC));
    if (!fd.IsOpen())
        return Refusal::Refused(refusal, "cannot open the root folder", errno);
    struct stat info;
    if (::fstat(fd.Get(), &info) != 0)
        return Refusal::Refused(refusal, "cannot read the status of the root folder", errno);
    if (folders == eTrustedFolders && !IsTrustedOwner(info.st_uid))
        return Refusal::Refused(refusal, "the root folder is owned by another user", EPERM);
    std::string name = root;
    for (size_t i = 0; i < count && i < parts.size(); ++i) {
        FileDescriptor next(::openat(fd.Get(), parts[i].c_str(), O_PATH | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC));
        if (!next.IsOpen()) {
            const int error = errno;
            struct stat entry;
            const bool link =
                ::fstatat(fd.Get(), parts[i].c_str(), &entry, AT_SYMLINK_NOFOLLOW) == 0 && S_ISLNK(entry.st_mode);
            return Refusal::Refused(refusal,
                                    link ? std::string(parts[i]) + " is a link"
                                         : "cannot open the folder " + std::string(parts[i]),
                                    link ? ELOOP : error);
        }
        struct stat entry;
        if (::fstat(next.Get(), &entry) != 0)
            return Refusal::Refused(refusal, "cannot read the status of " + std::string(parts[i]), errno);
        if (!OffKernelTables(next.Get(), parts[i], refusal))
            return FileDescriptor();
        if (folders == eTrustedFolders && !MayHold(info, entry, name, parts[i], refusal))
            return FileDescriptor();
        fd = std::move(next);
        info = entry;
        name = parts[i];
    }
    return fd;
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
    if (!OffKernelTables(held.Get(), name, refusal))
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
