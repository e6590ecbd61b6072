#pragma once

#include <string>

// Inside a forked test child only: lets this process alone see users and
// groups the host does not have, such as a user in root's group. The child
// moves to a mount namespace of its own and binds copies of /etc/passwd and
// /etc/group, with the given lines added, over the host's files; the host and
// every other process keep theirs. Needs root; must run in a process with one
// thread (a ChildProcess body).
class UserDatabaseOverlay {
public:
    // Writes the copies into `folder`; false with a reason in `why`.
    static bool Add(const std::string& folder, const std::string& passwdLines, const std::string& groupLines,
                    std::string& why);

    // Three users no host has: one whose primary group is root's, one that
    // root's group (0) lists as a member, and one in a group of its own.
    static constexpr const char* c_primaryInRootsGroup = "orazeroprimary";
    static constexpr const char* c_memberOfRootsGroup = "orazeromember";
    static constexpr const char* c_plainUser = "orazeroplain";
    static bool AddRootGroupUsers(const std::string& folder, std::string& why);

    // A user whose ids differ from each other and from every other user's:
    // its uid, a primary group of another number, a supplementary group that
    // lists it, and no shell in the database. A check that mixes up the
    // user's and the group's id, drops the supplementary groups or keeps
    // another user's name shows with it.
    static constexpr const char* c_distinctUser = "oradistinct";
    static constexpr unsigned c_distinctUid = 61010;
    static constexpr unsigned c_distinctGid = 61020;
    static constexpr unsigned c_distinctSupplementaryGid = 61030;
    static constexpr const char* c_distinctHome = "/nonexistent/oradistinct";
    static bool AddDistinctUser(const std::string& folder, std::string& why);
};
