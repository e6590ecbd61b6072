#include "util/CXqDirectory.h"

#include <cerrno>
#include <sys/stat.h>

#include "util/FXErrorUtil.h"

namespace {

int MakeOne(const std::string& path)
{
    if (::mkdir(path.c_str(), 0700) == 0)
        return 0;
    const int err = errno;
    struct stat st;
    if (err == EEXIST && ::stat(path.c_str(), &st) == 0 && S_ISDIR(st.st_mode))
        return 0;
    return err == EEXIST ? ENOTDIR : err;
}

}  // namespace

CXqError CXqDirectory::Create(const std::string& path, bool withParents)
{
    const FXCodeLocation here(__FILE__, __PRETTY_FUNCTION__, __LINE__);
    if (path.empty())
        return FXErrorUtil::ErrorErrNo(here, ENOENT, "Cannot create a directory without a name");
    if (withParents) {
        for (size_t pos = path.find('/', 1); pos != std::string::npos; pos = path.find('/', pos + 1)) {
            const std::string parent = path.substr(0, pos);
            if (parent.empty() || parent.back() == '/')
                continue;
            const int err = MakeOne(parent);
            if (err != 0)
                return FXErrorUtil::ErrorErrNo(here, err, "Cannot create directory [%s]", parent.c_str());
        }
    }
    const int err = MakeOne(path);
    if (err != 0)
        return FXErrorUtil::ErrorErrNo(here, err, "Cannot create directory [%s]", path.c_str());
    return CXqError::Success();
}
