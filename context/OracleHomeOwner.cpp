#include "context/OracleHomeOwner.h"

#include <sys/stat.h>

#include <cerrno>

#include "common/ShownFormat.h"
#include "host/HostUsers.h"
#include "host/files/NamedPath.h"
#include "tav/TavDBAgentsCommonUtils.h"
#include "util/FXCodeLocation.h"
#include "util/FXErrorUtil.h"

namespace {

const char* const c_sig = "static CXqError OracleHomeOwner::Find(EvEvent*, const std::string&, std::string&)";
const uint32_t c_rootUid = 0;

// Located at the line of its call.
CXqError Refused(int error, const std::string& text, int line = __builtin_LINE())
{
    return ORA_ERRNO(FXCodeLocation(__FILE__, c_sig, line), error, "%s", text.c_str());
}

}  // namespace

CXqError OracleHomeOwner::Find(EvEvent* event, const std::string& path, std::string& owner)
{
    owner.clear();
    std::string refusal;
    if (!NamedPath::IsConfined(path, refusal))
        return Refused(EINVAL, "No file of an Oracle home: " + refusal);
    std::string named;
    std::string group;
    const CXqError error = TavDBAgentsCommonUtils::GetFileOwner(event, path, named, group);
    if (error.IsError())
        return error;
    // The owner is decided by the entry itself, held after the platform read
    // the path and reached through folders none of which is a link: never by
    // whatever a link planted on the way (by the owner of any folder there)
    // points to.
    struct stat entry;
    const FileDescriptor held = NamedPath::Hold(path, entry, refusal);
    if (!held.IsOpen()) {
        const int failure = errno;
        if (failure == ELOOP)
            return Refused(ELOOP,
                           path + " is reached through a link, whose owner names no Oracle OS user (" + refusal + ")");
        return Refused(failure, path + " cannot be looked at: " + refusal);
    }
    HostUser user;
    if (!HostUsers::ById(entry.st_uid, user))
        return Refused(ENOENT, "The owner of " + path + " is no user of this host");
    // The platform read the path on its own: another answer means the path
    // led elsewhere then.
    if (named != user.name)
        return Refused(EAGAIN, path + " was replaced while its owner was read");
    if (user.uid == c_rootUid)
        return Refused(EPERM, path + " belongs to root, which is no Oracle OS user");
    owner = user.name;
    return CXqError::Success();
}
