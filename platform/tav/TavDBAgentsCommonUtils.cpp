/*
 * Implements the cloud-client lookups and the file-owner query of TavDBAgentsCommonUtils. The
 * client helpers answer from the client records in sim::AppMgr(). GetFileOwner reads the file's
 * uid and gid with stat and resolves them through the reentrant user and group database calls,
 * sharing one scratch buffer. Each method first reports its call to sim::Hit and fails on a hit.
 */
#include "tav/TavDBAgentsCommonUtils.h"

#include <grp.h>
#include <pwd.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <vector>

#include "sim/CallNames.h"
#include "sim/SimAppManager.h"
#include "sim/SimFileOwners.h"
#include "sim/Simulation.h"
#include "util/FXErrorUtil.h"

namespace {

// Also serves as the function name in the code location of every owner error.
const sim::CallName& c_getFileOwner = sim::call::TavDBAgentsCommonUtils::GetFileOwner;

CXqError OwnerError(int errNo, const std::string& text)
{
    return FXErrorUtil::ErrorErrNo(FXCodeLocation(__FILE__, c_getFileOwner.c_str(), __LINE__), errNo, "%s",
                                   text.c_str());
}

size_t NameBufferSize()
{
    // sysconf gives -1 when the system suggests no size; 16384 bytes are then used.
    const long suggested = sysconf(_SC_GETPW_R_SIZE_MAX);
    return suggested > 0 ? static_cast<size_t>(suggested) : 16384;
}

}  // namespace

bool TavDBAgentsCommonUtils::IsCloudDatabaseClient(unsigned long long clientId)
{
    if (sim::Hit(sim::call::TavDBAgentsCommonUtils::IsCloudDatabaseClient, {std::to_string(clientId)}))
        return false;
    const sim::SimClient* client = sim::AppMgr().FindClient(clientId);
    return client && client->cloudDatabase;
}

int TavDBAgentsCommonUtils::GetDatabaseHomePathOnProxy(unsigned long long clientId, KYAppType appType,
                                                       const std::string& version, uint64_t& proxyClientId,
                                                       std::string& home)
{
    if (sim::Hit(sim::call::TavDBAgentsCommonUtils::GetDatabaseHomePathOnProxy,
                 {std::to_string(clientId), std::to_string(appType), version}))
        return -1;
    const sim::SimClient* client = sim::AppMgr().FindClient(clientId);
    // Only a cloud client with a recorded proxy home succeeds; proxyClientId and home stay
    // untouched on failure.
    if (!client || !client->cloudDatabase || client->proxyOracleHome.empty())
        return -1;
    // The client's own id is reported as the proxy id; appType and version only reach sim::Hit.
    proxyClientId = clientId;
    home = client->proxyOracleHome;
    return 0;
}

CXqError TavDBAgentsCommonUtils::GetFileOwner(EvEvent* event, const std::string& path, std::string& owner,
                                              std::string& group)
{
    (void)event;
    if (sim::Hit(c_getFileOwner, {path}))
        return OwnerError(EIO, "owner of " + path + " could not be read");
    struct stat info;
    std::memset(&info, 0, sizeof(info));
    if (::stat(path.c_str(), &info) != 0) {
        const int errNo = errno;
        return OwnerError(errNo, path + ": " + std::strerror(errNo));
    }

    std::vector<char> buffer(NameBufferSize());
    struct passwd user;
    struct passwd* userFound = nullptr;
    const int userError = getpwuid_r(info.st_uid, &user, buffer.data(), buffer.size(), &userFound);
    // A uid with no entry makes getpwuid_r return 0 with a null result, so ENOENT is reported
    // then.
    if (userError != 0 || !userFound || !userFound->pw_name || userFound->pw_name[0] == '\0')
        return OwnerError(userError ? userError : ENOENT,
                          "owner uid " + std::to_string(info.st_uid) + " of " + path + " is no user of this host");
    // A path recorded in sim::FileOwners() overrides the looked-up user name, but only once the
    // uid has resolved.
    const std::string* answer = sim::FileOwners().Find(path);
    owner = answer ? *answer : userFound->pw_name;

    struct group groupEntry;
    struct group* groupFound = nullptr;
    // The buffer is reused because owner already holds its own copy of the name; a failed group
    // lookup leaves group unchanged and still succeeds.
    if (getgrgid_r(info.st_gid, &groupEntry, buffer.data(), buffer.size(), &groupFound) == 0 && groupFound &&
        groupFound->gr_name)
        group = groupFound->gr_name;
    return CXqError::Success();
}
