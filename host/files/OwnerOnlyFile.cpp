/*
 * Reads, writes, creates and removes files of the process's effective user, each relative to a
 * folder descriptor opened once from the path's folder part. For a private folder, the path must
 * be confined, walked with eTrustedFolders, and end in a folder of the effective user with no
 * group or other bits. The shared kind opens the folder part as it stands, with O_PATH. Existing
 * files are opened only through PathWalk::OpenAt, with IsOwn checking type, owner, link count and
 * refused mode bits. Writes go through WholeFileWrite, which writes a temporary file and commits
 * it under the name.
 */
#include "host/files/OwnerOnlyFile.h"

#include <cerrno>
#include <vector>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include "host/Refusal.h"
#include "host/files/ChunkedRead.h"
#include "host/files/PathWalk.h"
#include "host/files/WholeFileWrite.h"

namespace {

// These are the group and other bits: a folder of mode 0700 is private, while 0750 is not, because
// 0750 & 077 gives 050.
const mode_t c_folderOthersBits = 077;

// The folder part and the name of `path`; false for a path that names no file.
bool Split(const std::string& path, std::string& folder, std::string& name)
{
    // "a.txt" gives folder "." and name "a.txt"; "/etc//x" gives "/etc/", trimmed to "/etc", and
    // "x"; "/x" leaves an empty folder that becomes "/"; "dir/" leaves an empty name and is
    // refused.
    const size_t slash = path.rfind('/');
    if (slash == std::string::npos) {
        folder = ".";
        name = path;
    } else {
        folder = path.substr(0, slash);
        name = path.substr(slash + 1);
        while (folder.size() > 1 && folder.back() == '/')
            folder.pop_back();
        if (folder.empty())
            folder = "/";
    }
    // The NUL check covers the whole path, since c_str() would otherwise cut the folder or the
    // name short at it.
    return !name.empty() && name != "." && name != ".." && path.find('\0') == std::string::npos;
}

// The folder that the first `count` of `parts` name, when it is private:
// this user's, and nobody else may enter it or change any folder on the way.
FileDescriptor OpenPrivate(const std::vector<std::string>& parts, size_t count, const std::string& folder,
                           std::string& refusal)
{
    FileDescriptor fd = PathWalk::Walk(parts, count, PathWalk::eTrustedFolders, refusal);
    if (!fd.IsOpen())
        return fd;
    struct stat info;
    if (::fstat(fd.Get(), &info) != 0)
        return Refusal::Refused(refusal, "cannot read the status of " + std::string(folder), errno);
    // The owner must be the effective user itself; a folder of root is refused here unless the
    // process runs as root.
    if (info.st_uid != ::geteuid())
        return Refusal::Refused(refusal, "the folder " + std::string(folder) + " is owned by another user", EPERM);
    if (!OwnerOnlyFile::IsPrivate(info))
        return Refusal::Refused(refusal, "the folder " + std::string(folder) + " is open to other users", EPERM);
    return fd;
}

// The folder of a file, open for the calls relative to it, so that nothing
// renamed on the way to it afterwards changes where they land.
FileDescriptor OpenFolder(const std::string& path, OwnerOnlyFile::Folder kind, std::string& name, std::string& refusal)
{
    std::string folder;
    if (!Split(path, folder, name))
        return Refusal::Refused(refusal, "no file name in [" + std::string(path) + "]", EINVAL);
    if (kind == OwnerOnlyFile::eSharedFolder) {
        // The shared kind goes through neither IsConfined nor the owner and mode checks, so a
        // relative folder such as "." is taken here.
        FileDescriptor fd(::open(folder.c_str(), O_PATH | O_DIRECTORY | O_CLOEXEC));
        if (!fd.IsOpen())
            return Refusal::Refused(refusal, "cannot open the folder " + std::string(folder), errno);
        return fd;
    }
    // For a private folder, IsConfined requires an absolute path, so a bare name, whose folder
    // Split makes ".", is refused.
    if (!PathWalk::IsConfined(folder, refusal))
        return FileDescriptor();
    const std::vector<std::string> parts = PathWalk::Components(folder);
    return OpenPrivate(parts, parts.size(), folder, refusal);
}

// `refusedBits` is the caller's choice: with 077, a file of mode 0640 is refused because 0640 &
// 077 gives 040.
bool IsOwn(const struct stat& info, mode_t refusedBits, const std::string& name, std::string& refusal)
{
    if (!S_ISREG(info.st_mode))
        return Refusal::Refuse(refusal, std::string(name) + " is not a regular file", EINVAL);
    if (info.st_uid != ::geteuid())
        return Refusal::Refuse(refusal, std::string(name) + " is owned by another user", EPERM);
    // A second name could be a file elsewhere that is not meant to change.
    if (info.st_nlink != 1)
        return Refusal::Refuse(refusal, std::string(name) + " has more than one name", EPERM);
    if (info.st_mode & refusedBits)
        return Refusal::Refuse(refusal, std::string(name) + " is open to other users", EPERM);
    return true;
}

FileDescriptor OpenOwnAt(int folderFd, const std::string& name, int flags, mode_t refusedBits, std::string& refusal)
{
    return PathWalk::OpenAt(
        folderFd, name, flags,
        [&name, refusedBits](const struct stat& info, std::string& why) { return IsOwn(info, refusedBits, name, why); },
        refusal);
}

}  // namespace

bool OwnerOnlyFile::Write(const std::string& path, const std::string& content, Folder folder, std::string& refusal,
                          mode_t mode, const std::string& tempStem)
{
    std::string name;
    const FileDescriptor folderFd = OpenFolder(path, folder, name, refusal);
    if (!folderFd.IsOpen())
        return false;
    return WriteAt(folderFd.Get(), name, content, refusal, mode, tempStem);
}

bool OwnerOnlyFile::WriteAt(int folderFd, const std::string& name, const std::string& content, std::string& refusal,
                            mode_t mode, const std::string& tempStem)
{
    // Begin, Write and Commit run in order and stop at the first that fails; FailedStep then tells
    // which step the reason names.
    WholeFileWrite file;
    if (file.Begin(folderFd, mode, tempStem) && file.Write(content) && file.Commit(name))
        return true;
    switch (file.FailedStep()) {
    case WholeFileWrite::eCreate:
        return Refusal::Refuse(refusal, "cannot create a temporary file for " + std::string(name), file.ErrorNumber());
    case WholeFileWrite::eWrite:
        return Refusal::Refuse(refusal, "cannot write " + std::string(file.TempName()), file.ErrorNumber());
    // Every other failed step, Commit among them, is reported as a failure to replace the name.
    default:
        return Refusal::Refuse(refusal, "cannot replace " + std::string(name), file.ErrorNumber());
    }
}

bool OwnerOnlyFile::Read(const std::string& path, uint64_t maxBytes, Folder folder, mode_t refusedBits,
                         std::string& content, std::string& refusal)
{
    const FileDescriptor fd = Open(path, O_RDONLY, folder, refusedBits, refusal);
    if (!fd.IsOpen())
        return false;
    return ChunkedRead::All(fd.Get(), path, maxBytes, content, refusal);
}

FileDescriptor OwnerOnlyFile::Open(const std::string& path, int flags, Folder folder, mode_t refusedBits,
                                   std::string& refusal)
{
    // Open only opens files that already exist, so it refuses creation flags; Create is the way to
    // make a new file.
    if (flags & (O_CREAT | O_EXCL))
        return Refusal::Refused(refusal, "an existing file is opened without creating one", EINVAL);
    std::string name;
    const FileDescriptor folderFd = OpenFolder(path, folder, name, refusal);
    if (!folderFd.IsOpen())
        return FileDescriptor();
    // Emptied only once it proved to be ours.
    FileDescriptor fd = OpenOwnAt(folderFd.Get(), name, flags & ~O_TRUNC, refusedBits, refusal);
    // The file is emptied only after IsOwn accepted it, so a file that proves not to be ours is
    // never truncated.
    if (fd.IsOpen() && (flags & O_TRUNC) && ::ftruncate(fd.Get(), 0) != 0)
        return Refusal::Refused(refusal, "cannot empty " + std::string(name), errno);
    return fd;
}

FileDescriptor OwnerOnlyFile::Create(const std::string& path, Folder folder, mode_t mode, std::string& refusal)
{
    std::string name;
    const FileDescriptor folderFd = OpenFolder(path, folder, name, refusal);
    if (!folderFd.IsOpen())
        return FileDescriptor();
    FileDescriptor fd(
        ::openat(folderFd.Get(), name.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, mode));
    if (!fd.IsOpen())
        return Refusal::Refused(refusal, "cannot create " + std::string(name), errno);
    // The umask would take off bits that peers rely on (a lock's mode is theirs too).
    if (::fchmod(fd.Get(), mode) != 0) {
        // errno is saved before Reset and unlinkat, either of which could change it.
        const int error = errno;
        fd.Reset();
        ::unlinkat(folderFd.Get(), name.c_str(), 0);
        return Refusal::Refused(refusal, "cannot give " + std::string(name) + " its mode", error);
    }
    return fd;
}

bool OwnerOnlyFile::Remove(const std::string& path, Folder folder, std::string& refusal)
{
    std::string name;
    const FileDescriptor folderFd = OpenFolder(path, folder, name, refusal);
    if (!folderFd.IsOpen())
        return false;
    struct stat info;
    // The status is read without following a link, so a link at the name is judged as itself and
    // refused as not regular.
    if (::fstatat(folderFd.Get(), name.c_str(), &info, AT_SYMLINK_NOFOLLOW) != 0)
        return Refusal::Refuse(refusal, "cannot read the status of " + std::string(name), errno);
    if (!S_ISREG(info.st_mode))
        return Refusal::Refuse(refusal, std::string(name) + " is not a regular file", EINVAL);
    if (info.st_uid != ::geteuid())
        return Refusal::Refuse(refusal, std::string(name) + " is owned by another user", EPERM);
    if (::unlinkat(folderFd.Get(), name.c_str(), 0) != 0)
        return Refusal::Refuse(refusal, "cannot remove " + std::string(name), errno);
    return true;
}

bool OwnerOnlyFile::IsPrivate(const struct stat& info)
{
    // The owner is checked as well as the mode, so a folder of another user with mode 0700 still
    // does not count as private.
    return info.st_uid == ::geteuid() && !(info.st_mode & c_folderOthersBits);
}

bool OwnerOnlyFile::IsPrivateDirectory(const std::string& path, std::string& refusal)
{
    if (!PathWalk::IsConfined(path, refusal))
        return false;
    const std::vector<std::string> parts = PathWalk::Components(path);
    // The descriptor is only opened to run the checks of OpenPrivate and is not kept.
    return OpenPrivate(parts, parts.size(), path, refusal).IsOpen();
}
