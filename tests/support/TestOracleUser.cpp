/*
 * Picks the user that tests treat as the Oracle user ("nobody" when running as root, otherwise the
 * effective user) and hands files and folders over to it.
 */
#include "tests/support/TestOracleUser.h"

#include <sys/stat.h>
#include <unistd.h>

#include "host/HostUsers.h"

namespace {

const uid_t c_rootUid = 0;
const char* const c_unprivilegedUser = "nobody";
// Others may enter, not list or change.
const mode_t c_passThroughMode = 0711;

HostUser Lookup()
{
    HostUser user;
    // Looked up anew on each call, so each accessor follows the current effective uid.
    if (TestOracleUser::Privileged())
        HostUsers::ByName(c_unprivilegedUser, user);
    else
        HostUsers::ById(static_cast<uint32_t>(::geteuid()), user);
    return user;
}

}  // namespace

bool TestOracleUser::Privileged() { return ::geteuid() == c_rootUid; }

std::string TestOracleUser::Name() { return Lookup().name; }

uid_t TestOracleUser::Uid() { return static_cast<uid_t>(Lookup().uid); }

gid_t TestOracleUser::Gid() { return static_cast<gid_t>(Lookup().gid); }

bool TestOracleUser::Give(const std::string& path, mode_t mode)
{
    const HostUser user = Lookup();
    if (user.name.empty())
        return false;
    // Only root may chown; otherwise the file already belongs to the effective user.
    if (Privileged() && ::chown(path.c_str(), static_cast<uid_t>(user.uid), static_cast<gid_t>(user.gid)) != 0)
        return false;
    return ::chmod(path.c_str(), mode) == 0;
}

bool TestOracleUser::MakeFolder(const std::string& path, mode_t mode)
{
    // mkdir's mode is cut by the umask; Give's chmod then sets `mode` exactly.
    return ::mkdir(path.c_str(), mode) == 0 && Give(path, mode);
}

bool TestOracleUser::LetThrough(const std::string& folder)
{
    struct stat info;
    // Adds the 0711 bits to the present permission bits: 0700 becomes 0711 and 0750 becomes 0751.
    return ::stat(folder.c_str(), &info) == 0 &&
           ::chmod(folder.c_str(), (info.st_mode & 07777) | c_passThroughMode) == 0;
}
