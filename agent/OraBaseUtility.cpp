#include "agent/OraBaseUtility.h"

#include <cerrno>
#include <sys/stat.h>
#include <vector>

#include "common/host/HostProcess.h"
#include "common/host/HostUsers.h"

namespace {
const char* const c_utilityLeaf = "/bin/orabase";
const uint32_t c_rootUid = 0;
}  // namespace

std::string OraBaseUtility::Path(const std::string& oracleHome) { return oracleHome + c_utilityLeaf; }

bool OraBaseUtility::Exists(const std::string& oracleHome, int& errorNumber)
{
    struct stat info;
    errno = 0;
    const bool exists = ::stat(Path(oracleHome).c_str(), &info) == 0 && S_ISREG(info.st_mode);
    errorNumber = exists ? 0 : errno;
    return exists;
}

int OraBaseUtility::Run(const std::string& oracleHome, const std::string& osUser, std::string& output,
                        std::string& error)
{
    if (oracleHome.empty() || oracleHome[0] != '/') {
        error = "the Oracle home is not an absolute path";
        return -1;
    }
    const std::string path = Path(oracleHome);
    int errorNumber = 0;
    if (!Exists(oracleHome, errorNumber)) {
        error = "no regular file at the utility's path";
        return -1;
    }
    const std::vector<std::string> argv{path};
    if (!HostUsers::IsPrivileged())
        return HostProcess::Run(argv, output, error);
    // A privileged agent hands the Oracle home's code no more than the Oracle user's rights.
    HostUser user;
    if (osUser.empty() || osUser[0] == '-' || !HostUsers::ByName(osUser, user)) {
        error = "the Oracle OS user is unknown";
        return -1;
    }
    if (user.uid == c_rootUid) {
        error = "the Oracle OS user is root";
        return -1;
    }
    return HostProcess::RunAsUser(argv, user, output, error);
}
