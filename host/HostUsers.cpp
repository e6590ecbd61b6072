/*
 * Looks users and groups up in the host's databases through the reentrant calls, which write into
 * a scratch buffer sized by sysconf; the entry is copied out before that buffer goes. Names that
 * are empty or hold a NUL are refused before any lookup. GroupId doubles its buffer on ERANGE up
 * to a cap, and GroupsOf grows its list to the count getgrouplist reports. LendableGroups builds
 * on GroupsOf and refuses root and any user whose groups include group 0, setting errno and a
 * reason through Refusal.
 */
#include "host/HostUsers.h"

#include <cerrno>
#include <grp.h>
#include <pwd.h>
#include <unistd.h>

#include "host/Refusal.h"

namespace {

const size_t c_defaultScratch = 16384;
const size_t c_largestScratch = 1u << 24;
const int c_firstGroupCount = 64;
const int c_maxGroups = 65536;
const uint32_t c_rootId = 0;
const char* const c_userIsRoot = "the user is root, whose rights are lent to nobody";
const char* const c_userInRootsGroup = "the user belongs to root's group (0), whose rights are lent to nobody";
const char* const c_groupsUnread = "cannot read the user's groups";

// Whether the databases can be asked for `name` as it is.
bool IsWhole(const std::string& name) { return !name.empty() && name.find('\0') == std::string::npos; }

// sysconf answers -1 when the system names no size; 16384 bytes serve then.
size_t ScratchSize(int which)
{
    const long size = ::sysconf(which);
    return size > 0 ? static_cast<size_t>(size) : c_defaultScratch;
}

// Null strings of the entry become empty ones, and every string is copied out of the scratch
// buffer the entry points into.
void Fill(const passwd& entry, HostUser& user)
{
    user.name = entry.pw_name ? entry.pw_name : "";
    user.uid = entry.pw_uid;
    user.gid = entry.pw_gid;
    user.home = entry.pw_dir ? entry.pw_dir : "";
    user.shell = entry.pw_shell ? entry.pw_shell : "";
}

}  // namespace

bool HostUsers::ByName(const std::string& name, HostUser& user)
{
    if (!IsWhole(name))
        return false;
    std::vector<char> scratch(ScratchSize(_SC_GETPW_R_SIZE_MAX));
    passwd entry;
    passwd* found = nullptr;
    // A missing user gives 0 with `found` null, so both cases answer false; an ERANGE here is not
    // retried.
    if (::getpwnam_r(name.c_str(), &entry, scratch.data(), scratch.size(), &found) != 0 || !found)
        return false;
    Fill(entry, user);
    return true;
}

bool HostUsers::ById(uint32_t uid, HostUser& user)
{
    std::vector<char> scratch(ScratchSize(_SC_GETPW_R_SIZE_MAX));
    passwd entry;
    passwd* found = nullptr;
    if (::getpwuid_r(static_cast<uid_t>(uid), &entry, scratch.data(), scratch.size(), &found) != 0 || !found)
        return false;
    Fill(entry, user);
    return true;
}

bool HostUsers::GroupId(const std::string& name, uint32_t& gid)
{
    if (!IsWhole(name))
        return false;
    std::vector<char> scratch(ScratchSize(_SC_GETGR_R_SIZE_MAX));
    group entry;
    group* found = nullptr;
    // A group with many members needs a larger buffer than the system suggests.
    int rc = 0;
    // Doubling from 16384 reaches 1 << 24 after ten steps; an ERANGE at that size leaves the loop
    // with rc still ERANGE, so the answer is false.
    while ((rc = ::getgrnam_r(name.c_str(), &entry, scratch.data(), scratch.size(), &found)) == ERANGE &&
           scratch.size() < c_largestScratch)
        scratch.resize(scratch.size() * 2);
    if (rc != 0 || !found)
        return false;
    gid = entry.gr_gid;
    return true;
}

bool HostUsers::GroupsOf(const HostUser& user, std::vector<uint32_t>& groups)
{
    if (!IsWhole(user.name))
        return false;
    int count = c_firstGroupCount;
    std::vector<gid_t> ids;
    for (;;) {
        ids.resize(static_cast<size_t>(count));
        int asked = count;
        if (::getgrouplist(user.name.c_str(), static_cast<gid_t>(user.gid), ids.data(), &asked) >= 0) {
            ids.resize(static_cast<size_t>(asked));
            break;
        }
        // The list did not fit: `asked` now says how many there are.
        if (asked <= count || asked > c_maxGroups)
            return false;
        count = asked;
    }
    groups.assign(ids.begin(), ids.end());
    return true;
}

bool HostUsers::IsPrivileged() { return ::geteuid() == 0; }

bool HostUsers::LendableGroups(const HostUser& user, std::vector<uint32_t>& groups, std::string& refusal)
{
    if (user.uid == c_rootId)
        return Refusal::Refuse(refusal, c_userIsRoot, EPERM);
    // Cleared first, so a failure that sets no errno is reported as EIO.
    errno = 0;
    std::vector<uint32_t> theirs;
    if (!GroupsOf(user, theirs))
        return Refusal::Refuse(refusal, c_groupsUnread, errno ? errno : EIO);
    // The primary group is the first; root's group would open root's group-readable files.
    for (const uint32_t gid : theirs)
        if (gid == c_rootId)
            return Refusal::Refuse(refusal, c_userInRootsGroup, EPERM);
    // `groups` is changed only on success.
    groups.swap(theirs);
    return true;
}
