#include "common/host/ActAsUser.h"

#include <cerrno>
#include <cstdint>
#include <cstdlib>

#include <sys/syscall.h>
#include <unistd.h>

#include "common/host/HostUsers.h"
#include "common/host/Refusal.h"

// The identity is changed with the raw system calls, which act on the calling
// thread alone: the C library's set*id and setgroups wrappers hand the change
// to every thread of the process, and other threads (a channel's wait thread)
// must keep root's rights meanwhile. Changing the filesystem user from root
// to another sets root's filesystem capabilities aside for the thread, so the
// kernel checks each access as that user's; changing it back restores them.
// Another thread that changed the process's ids through the C library while
// one acts would change this thread's too; the library does that only in a
// child it started.

namespace {

const uid_t c_rootUid = 0;
// An id no user has: the call then changes nothing and answers the current id.
const long c_noId = -1;
const char* const c_ownGroupsUnread = "cannot read the thread's own groups";

gid_t FileGroup() { return static_cast<gid_t>(::syscall(SYS_setfsgid, c_noId)); }

}  // namespace

uid_t ActAsUser::FileUser() { return static_cast<uid_t>(::syscall(SYS_setfsuid, c_noId)); }

ActAsUser::~ActAsUser()
{
    if (m_switched)
        GiveBack();
}

bool ActAsUser::Take(const std::string& name, std::string& refusal)
{
    if (m_switched || FileUser() != ::geteuid())
        return Refusal::Refuse(refusal, "the thread acts as another user already", EBUSY);
    if (name.empty())
        return Refusal::Refuse(refusal, "no user is named to act as", EINVAL);
    HostUser user;
    if (!HostUsers::ByName(name, user))
        return Refusal::Refuse(refusal, "[" + name + "] is no user of this host", ENOENT);
    if (user.uid == c_rootUid)
        return Refusal::Refuse(refusal, "[" + name + "] is root, whose rights are lent to no named path", EPERM);
    if (!HostUsers::IsPrivileged()) {
        // Such a process has its own user's rights only, and no other's to take.
        if (user.uid != ::geteuid())
            return Refusal::Refuse(refusal, "the process runs as another user than [" + name + "]", EPERM);
        return true;
    }

    std::vector<uint32_t> groups;
    errno = 0;
    if (!HostUsers::GroupsOf(user, groups))
        return Refusal::Refuse(refusal, "cannot read the groups of [" + name + "]", errno ? errno : EIO);
    const std::vector<gid_t> theirs(groups.begin(), groups.end());
    const long count = ::syscall(SYS_getgroups, 0, nullptr);
    if (count < 0)
        return Refusal::Refuse(refusal, c_ownGroupsUnread, errno);
    m_ownGroups.assign(static_cast<size_t>(count), 0);
    if (count > 0 && ::syscall(SYS_getgroups, count, m_ownGroups.data()) != count)
        return Refusal::Refuse(refusal, c_ownGroupsUnread, errno ? errno : EAGAIN);
    m_ownUid = FileUser();
    m_ownGid = FileGroup();

    // From here on whatever took is given back, whichever step fails.
    m_switched = true;
    const std::string failed = "cannot take the rights of [" + name + "]";
    if (::syscall(SYS_setgroups, theirs.size(), theirs.data()) != 0) {
        const int error = errno;
        GiveBack();
        return Refusal::Refuse(refusal, failed, error);
    }
    // Both calls answer the id before them, taken or not: the id after tells.
    ::syscall(SYS_setfsgid, static_cast<gid_t>(user.gid));
    if (FileGroup() != static_cast<gid_t>(user.gid)) {
        GiveBack();
        return Refusal::Refuse(refusal, failed, EPERM);
    }
    ::syscall(SYS_setfsuid, static_cast<uid_t>(user.uid));
    if (FileUser() != static_cast<uid_t>(user.uid)) {
        GiveBack();
        return Refusal::Refuse(refusal, failed, EPERM);
    }
    return true;
}

void ActAsUser::GiveBack()
{
    const int saved = errno;
    // The user first: root's filesystem capabilities come back with it.
    ::syscall(SYS_setfsuid, m_ownUid);
    ::syscall(SYS_setfsgid, m_ownGid);
    const long groups = ::syscall(SYS_setgroups, m_ownGroups.size(), m_ownGroups.data());
    // A thread left with another user's identity, or with root's and another
    // user's groups, would do the agent's further work with the wrong rights
    // (files made as that user, or that user's files reached as root); the
    // process ends here rather than go on with them.
    if (FileUser() != m_ownUid || FileGroup() != m_ownGid || groups != 0)
        std::abort();
    m_switched = false;
    errno = saved;
}
