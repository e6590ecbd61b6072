#include "context/OracleHomeOwner.h"

#include <sys/stat.h>

#include <cerrno>

#include "common/SystemName.h"
#include "common/files/NamedPath.h"
#include "common/host/HostUsers.h"
#include "tav/TavDBAgentsCommonUtils.h"
#include "util/FXCodeLocation.h"
#include "util/FXErrorUtil.h"

namespace {

const char* const c_sig = "static CXqError OracleHomeOwner::Find(EvEvent*, const std::string&, std::string&)";
const uint32_t c_rootUid = 0;

CXqError Refused(int line, int error, const std::string& text)
{
    return FXErrorUtil::ErrorErrNo(FXCodeLocation(__FILE__, c_sig, line), error, "%s", text.c_str());
}

}  // namespace

CXqError OracleHomeOwner::Find(EvEvent* event, const std::string& path, std::string& owner)
{
    owner.clear();
    const std::string shown = SystemName::Shown(path);
    std::string refusal;
    if (!NamedPath::IsConfined(path, refusal))
        return Refused(__LINE__, EINVAL, "No file of an Oracle home: " + refusal);
    std::string named;
    std::string group;
    const CXqError error = TavDBAgentsCommonUtils::GetFileOwner(event, path, named, group);
    if (error.IsError())
        return error;
    // Looked at after the owner was read, so that a link there before or
    // after that read shows, as a link or as a file of another owner.
    struct stat entry;
    if (::lstat(path.c_str(), &entry) != 0)
        return Refused(__LINE__, errno, shown + " cannot be looked at");
    if (S_ISLNK(entry.st_mode))
        return Refused(__LINE__, ELOOP, shown + " is a link, whose owner names no Oracle OS user");
    HostUser user;
    if (!HostUsers::ByName(named, user))
        return Refused(__LINE__, ENOENT, "The owner of " + shown + " is no user of this host");
    if (user.uid != entry.st_uid)
        return Refused(__LINE__, EAGAIN, shown + " was replaced while its owner was read");
    if (user.uid == c_rootUid)
        return Refused(__LINE__, EPERM, shown + " belongs to root, which is no Oracle OS user");
    owner = user.name;
    return CXqError::Success();
}
