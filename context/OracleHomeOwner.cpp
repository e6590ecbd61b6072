#include "context/OracleHomeOwner.h"

#include <cerrno>

#include "common/host/HostUsers.h"
#include "tav/TavDBAgentsCommonUtils.h"
#include "util/FXCodeLocation.h"
#include "util/FXErrorUtil.h"

namespace {

const char* const c_sig = "static CXqError OracleHomeOwner::Find(EvEvent*, const std::string&, std::string&)";
const uint32_t c_rootUid = 0;

}  // namespace

CXqError OracleHomeOwner::Find(EvEvent* event, const std::string& path, std::string& owner)
{
    std::string group;
    const CXqError error = TavDBAgentsCommonUtils::GetFileOwner(event, path, owner, group);
    if (error.IsError()) {
        owner.clear();
        return error;
    }
    HostUser user;
    const bool known = HostUsers::ByName(owner, user);
    if (known && user.uid != c_rootUid)
        return CXqError::Success();
    owner.clear();
    const FXCodeLocation here(__FILE__, c_sig, __LINE__);
    if (!known)
        return FXErrorUtil::ErrorErrNo(here, ENOENT, "The owner of %s is no user of this host", path.c_str());
    return FXErrorUtil::ErrorErrNo(here, EPERM, "%s belongs to root, which is no Oracle OS user", path.c_str());
}
