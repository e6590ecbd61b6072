/*
 * Gives a forked test child its own view of the user database. Add moves the process into a mount
 * namespace of its own and makes its mounts private. Then, first for /etc/passwd and then for
 * /etc/group, it reads the host's file, writes it into the caller's folder with the extra lines
 * appended, and binds that copy over the original. The two helpers only build the extra lines and
 * hand them to Add. The namespace and the binds hold for the whole process until it exits.
 */
#include "tests/support/UserDatabaseOverlay.h"

#include <sched.h>
#include <sys/mount.h>

#include <cerrno>
#include <cstring>
#include <fstream>
#include <sstream>

namespace {

const char* const c_passwd = "/etc/passwd";
const char* const c_group = "/etc/group";

// Reads errno, so it must be called straight after the failing call, before anything else can
// change it; it always answers false so that callers can return it directly.
bool Fail(std::string& why, const std::string& what)
{
    why = what + ": " + std::strerror(errno);
    return false;
}

bool CopyWith(const char* original, const std::string& copy, const std::string& lines, std::string& why)
{
    std::ifstream in(original);
    std::ostringstream text;
    text << in.rdbuf();
    std::ofstream out(copy);
    out << text.str() << lines;
    out.close();
    // Checked only after writing: a host file that could not be opened leaves `in` failed, and a
    // failed write or close leaves `out` failed, so either case stops before anything is bound.
    if (!in || !out)
        return Fail(why, std::string("cannot copy ") + original);
    if (::mount(copy.c_str(), original, nullptr, MS_BIND, nullptr) != 0)
        return Fail(why, std::string("cannot bind over ") + original);
    return true;
}

}  // namespace

bool UserDatabaseOverlay::Add(const std::string& folder, const std::string& passwdLines, const std::string& groupLines,
                              std::string& why)
{
    // Only this process leaves the host's mount namespace; the binds below change what it sees and
    // nothing else.
    if (::unshare(CLONE_NEWNS) != 0)
        return Fail(why, "cannot take a mount namespace of its own");
    // Else the binds would reach the host's namespace through shared mounts.
    if (::mount(nullptr, "/", nullptr, MS_REC | MS_PRIVATE, nullptr) != 0)
        return Fail(why, "cannot make the mounts private");
    // Passwd is bound before group; when the group copy fails, the passwd bind stays in place and
    // `why` names /etc/group.
    return CopyWith(c_passwd, folder + "/passwd", passwdLines, why) &&
           CopyWith(c_group, folder + "/group", groupLines, why);
}

bool UserDatabaseOverlay::AddRootGroupUsers(const std::string& folder, std::string& why)
{
    // Gives orazeroprimary uid 61000 with primary gid 0, orazeromember uid 61001 with gid 61001,
    // and orazeroplain uid 61002 with gid 61002; the group lines below add 61001 and 61002.
    const std::string users = std::string(c_primaryInRootsGroup) + ":x:61000:0::/nonexistent:/bin/sh\n" +
                              c_memberOfRootsGroup + ":x:61001:61001::/nonexistent:/bin/sh\n" + c_plainUser +
                              ":x:61002:61002::/nonexistent:/bin/sh\n";
    // A second entry for group 0 lists the member, as an administrator's edit would.
    const std::string groups = std::string("orazeroroot:x:0:") + c_memberOfRootsGroup + "\n" + c_memberOfRootsGroup +
                               ":x:61001:\n" + c_plainUser + ":x:61002:\n";
    return Add(folder, users, groups, why);
}

bool UserDatabaseOverlay::AddDistinctUser(const std::string& folder, std::string& why)
{
    const std::string uid = std::to_string(c_distinctUid);
    const std::string gid = std::to_string(c_distinctGid);
    // Gives the line oradistinct:x:61010:61020::/nonexistent/oradistinct: with its shell field
    // empty. Group 61020 lists no members, so the user is in it only as its primary group, while
    // group 61030 lists the user by name.
    const std::string user = std::string(c_distinctUser) + ":x:" + uid + ":" + gid + "::" + c_distinctHome + ":\n";
    const std::string groups = std::string("oradistinctown:x:") + gid + ":\n" +
                               "oradistinctextra:x:" + std::to_string(c_distinctSupplementaryGid) + ":" +
                               c_distinctUser + "\n";
    return Add(folder, user, groups, why);
}
