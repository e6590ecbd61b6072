/*
 * Opens paths only by walking down from the root one component at a time, opening each folder
 * relative to the one before and refusing links, so nothing a link points to is reached.
 * IsConfined vets the text first. OpenFolder walks every component, and OpenRegular walks all but
 * the last and then opens that one as a regular file. Read and WriteInto build on those two. A
 * failure gives a closed descriptor or false, and the reason goes into refusal.
 */
#include "common/NamedPath.h"

#include <cerrno>
#include <climits>
#include <cstring>
#include <vector>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include "common/ChunkedRead.h"
#include "common/Refusal.h"

namespace {

typedef OwnerOnlyFile::Descriptor Descriptor;

// The components of a confined path, without empty and "." ones.
std::vector<std::string> Components(const std::string& path)
{
    std::vector<std::string> parts;
    size_t from = 0;
    // The loop runs while from <= size so the part after the last slash is taken too; "/a//b/"
    // gives "a" and "b", and its three empty parts are skipped.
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

// Walks from the root through `count` components of `parts`, each a
// directory that is no link.
Descriptor WalkFolders(const std::vector<std::string>& parts, size_t count, std::string& refusal)
{
    // O_PATH descriptors only mark a place for openat and grant no reading, which the walk does
    // not need.
    Descriptor fd(::open("/", O_PATH | O_DIRECTORY | O_CLOEXEC));
    if (!fd.IsOpen())
        return Refusal::Refused(refusal, "cannot open the root folder", errno);
    for (size_t i = 0; i < count; ++i) {
        // O_NOFOLLOW makes openat fail on a link instead of following it, and O_DIRECTORY makes it
        // fail on anything that is not a folder.
        Descriptor next(::openat(fd.Get(), parts[i].c_str(), O_PATH | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC));
        if (!next.IsOpen()) {
            // errno is saved before fstatat can overwrite it; the check tells a link apart from a
            // missing or unopenable folder, and a link is reported as ELOOP.
            const int error = errno;
            struct stat info;
            const bool link =
                ::fstatat(fd.Get(), parts[i].c_str(), &info, AT_SYMLINK_NOFOLLOW) == 0 && S_ISLNK(info.st_mode);
            return Refusal::Refused(refusal, link ? parts[i] + " is a link" : "cannot open the folder " + parts[i],
                                    link ? ELOOP : error);
        }
        fd = std::move(next);
    }
    return fd;
}

Descriptor OpenRegular(const std::string& path, std::string& refusal)
{
    if (!NamedPath::IsConfined(path, refusal))
        return Descriptor();
    const std::vector<std::string> parts = Components(path);
    if (parts.empty())
        return Refusal::Refused(refusal, "[" + path + "] names no file", EISDIR);
    // All but the last component must be folders; the last is opened on its own so that it can be
    // a file.
    const Descriptor folder = WalkFolders(parts, parts.size() - 1, refusal);
    if (!folder.IsOpen())
        return Descriptor();
    const std::string& name = parts.back();
    // O_NONBLOCK keeps the open from waiting on a FIFO, which the S_ISREG test below then refuses.
    Descriptor fd(::openat(folder.Get(), name.c_str(), O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC));
    if (!fd.IsOpen()) {
        const int error = errno;
        // With O_NOFOLLOW set, ELOOP means the last component is a link.
        return Refusal::Refused(refusal, error == ELOOP ? name + " is a link" : "cannot open " + name, error);
    }
    struct stat info;
    // fstat tests the object already opened, so a rename between the check and the read cannot
    // swap in another file.
    if (::fstat(fd.Get(), &info) != 0)
        return Refusal::Refused(refusal, "cannot read the status of " + name, errno);
    if (!S_ISREG(info.st_mode))
        return Refusal::Refused(refusal, name + " is not a regular file", EINVAL);
    return fd;
}

}  // namespace

bool NamedPath::IsConfined(const std::string& path, std::string& refusal)
{
    if (path.empty() || path[0] != '/')
        return Refusal::Refuse(refusal, "[" + path + "] is not an absolute path", EINVAL);
    // A NUL would end the name the system sees early, so the path checked here would differ from
    // the one opened.
    if (path.find('\0') != std::string::npos || path.size() >= PATH_MAX)
        return Refusal::Refuse(refusal, "the path is not one the system can name", EINVAL);
    // Only whole ".." components are refused; a name such as "a..b" passes.
    for (const std::string& part : Components(path))
        if (part == "..")
            return Refusal::Refuse(refusal, "[" + path + "] climbs out of a folder", EINVAL);
    return true;
}

Descriptor NamedPath::OpenFolder(const std::string& path, std::string& refusal)
{
    if (!IsConfined(path, refusal))
        return Descriptor();
    const std::vector<std::string> parts = Components(path);
    // For "/" the parts are empty, so the walk returns the root folder itself.
    return WalkFolders(parts, parts.size(), refusal);
}

bool NamedPath::Read(const std::string& path, uint64_t maxBytes, std::string& content, std::string& refusal)
{
    const Descriptor fd = OpenRegular(path, refusal);
    return fd.IsOpen() && ChunkedRead::All(fd.Get(), path, maxBytes, content, refusal);
}

bool NamedPath::WriteInto(const std::string& folder, const std::string& name, const std::string& content, mode_t mode,
                          std::string& refusal)
{
    // name must be one component, because it is handed to WriteAt relative to the folder opened
    // below.
    if (name.empty() || name.find('/') != std::string::npos || name == "." || name == "..")
        return Refusal::Refuse(refusal, "[" + name + "] is no file name", EINVAL);
    const Descriptor target = OpenFolder(folder, refusal);
    return target.IsOpen() && OwnerOnlyFile::WriteAt(target.Get(), name, content, refusal, mode);
}
