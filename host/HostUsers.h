#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "host/HostUser.h"

// The host's user and group databases. A name with a NUL inside names
// nothing: the database would read it only up to the NUL, as another name.
class HostUsers {
public:
    // The user of that name or id; false when the database has no such entry.
    static bool ByName(const std::string& name, HostUser& user);
    static bool ById(uint32_t uid, HostUser& user);
    // The id of the group of that name; false when there is no such group.
    static bool GroupId(const std::string& name, uint32_t& gid);
    // Every group the user belongs to, the primary group first; false when
    // the list cannot be read.
    static bool GroupsOf(const HostUser& user, std::vector<uint32_t>& groups);
    // True when this process may act as another user (its effective user is root).
    static bool IsPrivileged();
    // The groups to act or run with as `user`, when nothing of root's comes
    // with that user: it is not root and neither its primary group nor any
    // other of its groups is root's (0). Else false, with errno set and a
    // reason in `refusal`, which does not quote the name (a name the server
    // gave may hold line breaks).
    static bool LendableGroups(const HostUser& user, std::vector<uint32_t>& groups, std::string& refusal);
};
