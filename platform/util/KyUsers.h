#pragma once

#include <cstdint>
#include <string>
#include <vector>

// The host's user and group databases, as the utility library reads them.

struct KyUserInfo {
    std::string name;
    uint32_t uid = 0;
    uint32_t gid = 0;  // the primary group
};

// The user of that name or id; false when the database has no such entry.
bool KyGetUserByName(const std::string& name, KyUserInfo& user);
bool KyGetUserById(uint32_t uid, KyUserInfo& user);
// The id of the group of that name; false when there is no such group.
bool KyGetGroupId(const std::string& name, uint32_t& gid);
// Every group the user belongs to, the primary group first; false when the
// list cannot be read.
bool KyGetUserGroups(const KyUserInfo& user, std::vector<uint32_t>& groups);
// True when the process may act as another user (its effective user is root).
bool KyIsPrivileged();
