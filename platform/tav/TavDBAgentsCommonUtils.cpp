#include "tav/TavDBAgentsCommonUtils.h"

#include <grp.h>
#include <pwd.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <vector>

#include "sim/Simulation.h"
#include "util/FXErrorUtil.h"

namespace {

const char* const c_sig = "CXqError TavDBAgentsCommonUtils::GetFileOwner(EvEvent*, const std::string&, std::string&, std::string&)";

size_t BufferSize(int name)
{
    const long size = sysconf(name);
    return size > 0 ? static_cast<size_t>(size) : 16384;
}

}  // namespace

CXqError TavDBAgentsCommonUtils::GetFileOwner(EvEvent*, const std::string& path, std::string& owner,
                                               std::string& group)
{
    long long armed = -1;
    if (sim::Hit("TavDBAgentsCommonUtils::GetFileOwner", {path}, &armed)) {
        if (armed == 0)
            return CXqError::Success();  // answered without naming an owner
        return FXErrorUtil::ErrorErrNo(FXCodeLocation(__FILE__, c_sig, __LINE__), armed > 0 ? static_cast<int>(armed) : EIO,
                                       "cannot read the owner of %s", path.c_str());
    }
    struct stat info;
    if (lstat(path.c_str(), &info) != 0) {
        const int error = errno;
        return FXErrorUtil::ErrorErrNo(FXCodeLocation(__FILE__, c_sig, __LINE__), error, "cannot read %s",
                                       path.c_str());
    }
    std::vector<char> buffer(BufferSize(_SC_GETPW_R_SIZE_MAX));
    struct passwd pw;
    struct passwd* user = nullptr;
    if (getpwuid_r(info.st_uid, &pw, buffer.data(), buffer.size(), &user) != 0 || !user)
        return FXErrorUtil::ErrorErrNo(FXCodeLocation(__FILE__, c_sig, __LINE__), ENOENT,
                                       "owner %u of %s is no user of this host", static_cast<unsigned>(info.st_uid),
                                       path.c_str());
    owner = user->pw_name;
    std::vector<char> groupBuffer(BufferSize(_SC_GETGR_R_SIZE_MAX));
    struct group gr;
    struct group* found = nullptr;
    if (getgrgid_r(info.st_gid, &gr, groupBuffer.data(), groupBuffer.size(), &found) == 0 && found)
        group = found->gr_name;
    return CXqError::Success();
}
