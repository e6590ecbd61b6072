/*
 * Opens what a confined absolute path names by walking its components with PathWalk. Each function
 * first checks the path with IsConfined and splits it into components. It then walks the folders
 * and acts on the last component relative to the descriptor of the folder reached. Reads open the
 * last entry through PathWalk::OpenAt with a check of its status. Writes go into a folder walked
 * with eTrustedFolders and found closed, and OwnerOnlyFile replaces the file there.
 */
#include "host/files/NamedPath.h"

#include <cerrno>
#include <vector>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include "host/Refusal.h"
#include "host/SystemName.h"
#include "host/files/OwnerOnlyFile.h"
#include "host/files/PathWalk.h"

namespace {

FileDescriptor OpenRegular(const std::string& path, NamedPath::Owner owner, std::string& refusal)
{
    if (!NamedPath::IsConfined(path, refusal))
        return FileDescriptor();
    const std::vector<std::string> parts = PathWalk::Components(path);
    // With no components there is no last name to open, so the path is refused with EISDIR.
    if (parts.empty())
        return Refusal::Refused(refusal, "[" + std::string(path) + "] names no file", EISDIR);
    // All components but the last are walked as folders of any owner; only the file itself is
    // judged below.
    const FileDescriptor folder = PathWalk::Walk(parts, parts.size() - 1, PathWalk::eAnyFolders, refusal);
    if (!folder.IsOpen())
        return FileDescriptor();
    const std::string& name = parts.back();
    return PathWalk::OpenAt(
        folder.Get(), name, O_RDONLY,
        [&name, owner](const struct stat& info, std::string& why) {
            // The type is checked first, so a pipe, device or folder named instead is refused with
            // EINVAL.
            if (!S_ISREG(info.st_mode))
                return Refusal::Refuse(why, std::string(name) + " is not a regular file", EINVAL);
            // With eAnyOwner this owner check is skipped and any user's regular file is taken.
            if (owner == NamedPath::eRootOrReader && !PathWalk::IsTrustedOwner(info.st_uid))
                return Refusal::Refuse(why, std::string(name) + " is owned by another user", EPERM);
            return true;
        },
        refusal);
}

// The folder `path` names when nobody but root and the writing user could
// change what it holds or where the path leads.
FileDescriptor OpenClosedFolder(const std::string& path, std::string& refusal)
{
    if (!NamedPath::IsConfined(path, refusal))
        return FileDescriptor();
    const std::vector<std::string> parts = PathWalk::Components(path);
    // Every component is walked with eTrustedFolders, so no folder on the way may be one that
    // another user could change.
    FileDescriptor fd = PathWalk::Walk(parts, parts.size(), PathWalk::eTrustedFolders, refusal);
    if (!fd.IsOpen())
        return fd;
    struct stat info;
    if (::fstat(fd.Get(), &info) != 0)
        return Refusal::Refused(refusal, "cannot read the status of " + std::string(path), errno);
    // The walk judges the folders on the way; IsClosed then judges the final folder's own mode,
    // which decides who may write into it.
    if (!PathWalk::IsClosed(info))
        return Refusal::Refused(refusal, "the folder " + std::string(path) + " is open to other users", EPERM);
    return fd;
}

}  // namespace

bool NamedPath::IsConfined(const std::string& path, std::string& refusal)
{
    return PathWalk::IsConfined(path, refusal);
}

FileDescriptor NamedPath::Hold(const std::string& path, struct stat& info, std::string& refusal)
{
    if (!IsConfined(path, refusal))
        return FileDescriptor();
    const std::vector<std::string> parts = PathWalk::Components(path);
    if (parts.empty())
        return Refusal::Refused(refusal, "[" + std::string(path) + "] names no entry of a folder", EISDIR);
    const FileDescriptor folder = PathWalk::Walk(parts, parts.size() - 1, PathWalk::eAnyFolders, refusal);
    if (!folder.IsOpen())
        return FileDescriptor();
    // Only the last entry is held through PathWalk::Hold; the folders before it were walked like a
    // read's.
    return PathWalk::Hold(folder.Get(), parts.back(), info, refusal);
}

FileDescriptor NamedPath::OpenFolder(const std::string& path, std::string& refusal)
{
    if (!IsConfined(path, refusal))
        return FileDescriptor();
    const std::vector<std::string> parts = PathWalk::Components(path);
    // Unlike the folder a write lands in, this folder is walked with any owners and is not checked
    // for being closed.
    return PathWalk::Walk(parts, parts.size(), PathWalk::eAnyFolders, refusal);
}

bool NamedPath::Read(const std::string& path, uint64_t maxBytes, std::string& content, std::string& refusal)
{
    const FileDescriptor fd = OpenRegular(path, eRootOrReader, refusal);
    // Read always requires root or the reading user as the owner, and ChunkedRead runs only once
    // the file opened.
    return fd.IsOpen() && ChunkedRead::All(fd.Get(), path, maxBytes, content, refusal);
}

bool NamedPath::ReadEach(const std::string& path, uint64_t maxBytes, Owner owner, const ChunkedRead::Take& take,
                         std::string& refusal)
{
    const FileDescriptor fd = OpenRegular(path, owner, refusal);
    // ReadEach differs from Read only in letting the caller choose the owner rule.
    return fd.IsOpen() && ChunkedRead::Each(fd.Get(), path, maxBytes, take, refusal);
}

bool NamedPath::WriteInto(const std::string& folder, const std::string& name, const std::string& content, mode_t mode,
                          std::string& refusal)
{
    // A NUL would end the name early, so that the file got another name than
    // asked; a line break would pass on into every line that shows it.
    if (SystemName::HoldsControl(name))
        return Refusal::Refuse(refusal, "[" + std::string(name) + "] holds a control character", EINVAL);
    // IsPlainName also rejects control bytes, so the check above only gives them a reason of their
    // own; this check refuses an empty name, a slash, "." and "..".
    if (!SystemName::IsPlainName(name))
        return Refusal::Refuse(refusal, "[" + std::string(name) + "] is no file name", EINVAL);
    // The file is written relative to this folder descriptor, so renaming a folder on the path
    // afterwards cannot move where it lands.
    const FileDescriptor target = OpenClosedFolder(folder, refusal);
    return target.IsOpen() && OwnerOnlyFile::WriteAt(target.Get(), name, content, refusal, mode);
}
