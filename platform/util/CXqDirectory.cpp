/*
 * Creates a directory by asking the settings helper to hold it open, then closes the descriptor it
 * returns. Any failure becomes a CXqError carrying errno and the helper's reason text.
 */
#include "util/CXqDirectory.h"

#include <cerrno>
#include <unistd.h>

#include "util/FXErrorUtil.h"
#include "util/standin/StandinSettings.h"

CXqError CXqDirectory::Create(const std::string& path, bool withParents)
{
    const FXCodeLocation here(__FILE__, __PRETTY_FUNCTION__, __LINE__);
    if (path.empty())
        return FXErrorUtil::ErrorErrNo(here, ENOENT, "Cannot create a directory without a name");
    std::string why;
    const int fd = StandinSettings::HoldOwnFolder(path, withParents, why);
    if (fd < 0) {
        // ELOOP is reported as ENOTDIR.
        const int err = errno == ELOOP ? ENOTDIR : errno;
        return FXErrorUtil::ErrorErrNo(here, err, "Cannot create directory [%s]: %s", path.c_str(), why.c_str());
    }
    ::close(fd);
    return CXqError::Success();
}
