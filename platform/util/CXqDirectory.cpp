#include "util/CXqDirectory.h"

#include <cerrno>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include "util/FXErrorUtil.h"
#include "util/standin/StandinSettings.h"

namespace {

const mode_t c_folderMode = 0700;

// Makes the last folder of `path` in the folder that holds it, reached
// without a link; an existing folder is no error.
int MakeLast(const std::string& path, std::string& why)
{
    const int parent = StandinSettings::OpenWay(path, false, why);
    if (parent < 0)
        return errno;
    const std::string leaf = path.substr(path.find_last_of('/') + 1);
    const bool made = !leaf.empty() && ::mkdirat(parent, leaf.c_str(), c_folderMode) == 0;
    int err = made || leaf.empty() || errno == EEXIST ? 0 : errno;
    if (err == 0) {
        const int fd = leaf.empty() ? ::dup(parent)
                                    : ::openat(parent, leaf.c_str(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
        // Whatever the umask took, a folder made here is the owner's alone.
        if (fd < 0 || (made && ::fchmod(fd, c_folderMode) != 0))
            err = errno == ELOOP ? ENOTDIR : errno;
        if (fd >= 0)
            ::close(fd);
    }
    ::close(parent);
    return err;
}

}  // namespace

CXqError CXqDirectory::Create(const std::string& path, bool withParents)
{
    const FXCodeLocation here(__FILE__, __PRETTY_FUNCTION__, __LINE__);
    if (path.empty())
        return FXErrorUtil::ErrorErrNo(here, ENOENT, "Cannot create a directory without a name");
    std::string why;
    int err = 0;
    if (withParents) {
        const int fd = StandinSettings::MakeFolder(path, why);
        if (fd >= 0)
            ::close(fd);
        else
            err = errno == ELOOP ? ENOTDIR : errno;
    } else {
        err = MakeLast(path, why);
    }
    if (err != 0)
        return FXErrorUtil::ErrorErrNo(here, err, "Cannot create directory [%s]", path.c_str());
    return CXqError::Success();
}
