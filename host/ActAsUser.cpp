#include "host/ActAsUser.h"

#include <cerrno>
#include <cstdint>
#include <cstdlib>

#include <sys/syscall.h>
#include <unistd.h>

#include "host/HostUsers.h"
#include "host/Refusal.h"

// The identity is changed with the raw system calls, which act on the calling
// thread alone: the C library's set*id and setgroups wrappers hand the change
// to every thread of the process, and other threads (a channel's wait thread)
// must keep root's rights meanwhile. A filesystem user other than root sets
// only root's file capabilities aside; the others (reading any process's
// memory maps, administering the system) stay in the thread's effective set
// unless it is emptied too. Capabilities are per thread as well, and the
// permitted set keeps them for the give-back. Another thread that changed the
// process's ids through the C library while one acts would change this
// thread's too; the library never does (its runner's child, too, changes its
// ids with the raw calls).
//
// A child that fully became the user would hold nothing of root's either, but
// the reads and writes done meanwhile are the agent's own code, which a child
// forked from a threaded process could not safely run.

namespace {

// An id no user has: the call then changes nothing and answers the current id.
const long c_noId = -1;
const char* const c_ownGroupsUnread = "cannot read the thread's own groups";
const char* const c_ownCapabilitiesUnread = "cannot read the thread's capabilities";
const char* const c_actingAlready = "the thread acts as another user already";
const char* const c_noName = "no user is named to act as";
const char* const c_unknownUser = "the named user is no user of this host";
const char* const c_anotherUser = "the process runs as another user than the one named, and can take no other";
const char* const c_notTaken = "cannot take the named user's rights";

gid_t FileGroup() { return static_cast<gid_t>(::syscall(SYS_setfsgid, c_noId)); }

}  // namespace

uid_t ActAsUser::FileUser() { return static_cast<uid_t>(::syscall(SYS_setfsuid, c_noId)); }

bool ActAsUser::Acting() { return FileUser() != ::geteuid() || FileGroup() != ::getegid(); }

ActAsUser::~ActAsUser()
{
    if (m_switched)
        GiveBack();
}

bool ActAsUser::Take(const std::string& name, std::string& refusal)
{
    if (m_switched || Acting())
        return Refusal::Refuse(refusal, c_actingAlready, EBUSY);
    if (name.empty())
        return Refusal::Refuse(refusal, c_noName, EINVAL);
    HostUser user;
    if (!HostUsers::ByName(name, user))
        return Refusal::Refuse(refusal, c_unknownUser, ENOENT);
    if (!HostUsers::IsPrivileged()) {
        // Such a process has its own user's rights only, and no other's to take.
        if (user.uid != ::geteuid())
            return Refusal::Refuse(refusal, c_anotherUser, EPERM);
        return true;
    }

    std::vector<uint32_t> groups;
    if (!HostUsers::LendableGroups(user, groups, refusal))
        return false;
    const std::vector<gid_t> theirs(groups.begin(), groups.end());
    const long count = ::syscall(SYS_getgroups, 0, nullptr);
    if (count < 0)
        return Refusal::Refuse(refusal, c_ownGroupsUnread, errno);
    m_ownGroups.assign(static_cast<size_t>(count), 0);
    if (count > 0 && ::syscall(SYS_getgroups, count, m_ownGroups.data()) != count)
        return Refusal::Refuse(refusal, c_ownGroupsUnread, errno ? errno : EAGAIN);
    if (!ThreadCapabilities::Read(m_ownCapabilities))
        return Refusal::Refuse(refusal, c_ownCapabilitiesUnread, errno);
    m_ownUid = FileUser();
    m_ownGid = FileGroup();

    // Taken whole or not at all: a refusal here changed nothing.
    if (::syscall(SYS_setgroups, theirs.size(), theirs.data()) != 0)
        return Refusal::Refuse(refusal, c_notTaken, errno);
    // From here on whatever took is given back, whichever step fails.
    m_switched = true;
    // Both calls answer the id before them, taken or not: the id after tells.
    ::syscall(SYS_setfsgid, static_cast<gid_t>(user.gid));
    if (FileGroup() != static_cast<gid_t>(user.gid)) {
        GiveBack();
        return Refusal::Refuse(refusal, c_notTaken, EPERM);
    }
    ::syscall(SYS_setfsuid, static_cast<uid_t>(user.uid));
    if (FileUser() != static_cast<uid_t>(user.uid)) {
        GiveBack();
        return Refusal::Refuse(refusal, c_notTaken, EPERM);
    }
    // Last, since taking the ids needs them.
    ThreadCapabilities::Sets none = m_ownCapabilities;
    none.effective = 0;
    ThreadCapabilities::Sets now;
    errno = 0;
    if (!ThreadCapabilities::Write(none) || !ThreadCapabilities::Read(now) || now.effective != 0) {
        const int error = errno ? errno : EPERM;
        GiveBack();
        return Refusal::Refuse(refusal, c_notTaken, error);
    }
    return true;
}

void ActAsUser::GiveBack()
{
    const int saved = errno;
    // The user first: the thread may take back its effective user without a
    // capability, and a filesystem user that becomes root again raises root's
    // file capabilities, which the capabilities' own give-back then sets
    // exactly as they were. The group and groups need those back.
    ::syscall(SYS_setfsuid, m_ownUid);
    ThreadCapabilities::Sets now;
    const bool capabilities =
        ThreadCapabilities::Write(m_ownCapabilities) && ThreadCapabilities::Read(now) && now == m_ownCapabilities;
    ::syscall(SYS_setfsgid, m_ownGid);
    const long groups = ::syscall(SYS_setgroups, m_ownGroups.size(), m_ownGroups.data());
    // A thread left with another user's identity, or with root's and another
    // user's groups, or without its capabilities, would do the agent's
    // further work with the wrong rights (files made as that user, or that
    // user's files reached as root); the process ends here rather than go on
    // with them.
    if (FileUser() != m_ownUid || FileGroup() != m_ownGid || groups != 0 || !capabilities)
        std::abort();
    m_switched = false;
    errno = saved;
}
