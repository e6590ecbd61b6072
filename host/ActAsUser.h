#pragma once

#include <sys/types.h>

#include <string>
#include <vector>

#include "host/ThreadCapabilities.h"

// Lends the calling thread, and no other, the file rights of a named user
// while the object lives: the files the thread opens are judged as that
// user's, with that user's groups and none of root's capabilities (its
// effective set is empty), and the files it creates are that user's. For a
// path that somebody other than the local administrator named, so that the
// agent, which runs as root, reaches with it no more than that user could.
//
// A process that is not privileged cannot take another user's rights; it acts
// with its own already, so only its own user may be named there.
//
// Code run in the scope must not log or otherwise open files of the agent's
// own (they would be opened, or made, as that user) nor start a thread, which
// would begin with that user's identity and keep it. Nor may it start a
// program: a program started from the thread would run as root again (exec
// takes the process's own ids and capabilities, not the thread's lent ones),
// so HostProcess refuses to start one while the thread acts (Acting).
class ActAsUser {
public:
    ActAsUser() = default;
    // Gives the thread its own identity back.
    ~ActAsUser();
    ActAsUser(const ActAsUser&) = delete;
    ActAsUser& operator=(const ActAsUser&) = delete;

    // Takes the file rights of the user `name` names until the object ends.
    // Refused, with errno set and a reason in `refusal`, for no name, a name
    // the host does not know (one with a NUL inside among them), root, a user
    // in root's group (HostUsers::LendableGroups), a user other than the
    // process's own in a process that is not privileged, a thread that acts
    // as somebody already, and a user whose ids or the emptied capabilities
    // did not take. The reason does not quote the name.
    bool Take(const std::string& name, std::string& refusal);

    // The user whose rights the calling thread's file calls carry.
    static uid_t FileUser();
    // Whether the calling thread acts as another user than the process's own.
    static bool Acting();

private:
    void GiveBack();

    bool m_switched = false;
    uid_t m_ownUid = 0;
    gid_t m_ownGid = 0;
    std::vector<gid_t> m_ownGroups;
    ThreadCapabilities::Sets m_ownCapabilities;
};
