#include <fcntl.h>
#include <grp.h>
#include <pwd.h>
#include <sys/stat.h>
#include <sys/syscall.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <fstream>
#include <future>
#include <string>
#include <thread>
#include <vector>

#include <gtest/gtest.h>

#include "common/host/ActAsUser.h"
#include "support/ChildProcess.h"
#include "support/SimFixture.h"
#include "support/TestOracleUser.h"

namespace {

const uid_t c_rootUid = 0;

// The calling thread's groups, as the kernel holds them for it.
std::vector<gid_t> ThreadGroups()
{
    const long count = ::syscall(SYS_getgroups, 0, nullptr);
    std::vector<gid_t> groups(count > 0 ? static_cast<size_t>(count) : 0);
    if (count > 0)
        ::syscall(SYS_getgroups, count, groups.data());
    return groups;
}

bool CanOpen(const std::string& path)
{
    const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
    if (fd < 0)
        return false;
    ::close(fd);
    return true;
}

// A user of the host that is neither root nor `self`, or an empty name.
std::string AnotherUser(uid_t self)
{
    std::string name;
    ::setpwent();
    while (const passwd* entry = ::getpwent()) {
        if (entry->pw_uid != c_rootUid && entry->pw_uid != self) {
            name = entry->pw_name;
            break;
        }
    }
    ::endpwent();
    return name;
}

class ActAsUserTest : public SimFixture {};

// The thread that acts is judged and makes files as the user, with the user's
// groups; another thread of the process keeps root's rights meanwhile, and the
// acting thread has them back, groups too, once the scope ends.
TEST_F(ActAsUserTest, LendsTheUsersRightsToTheCallingThreadAloneAndGivesThemBack)
{
    if (!TestOracleUser::Privileged())
        GTEST_SKIP() << "needs root: only a privileged process takes another user's rights";
    ASSERT_TRUE(TestOracleUser::LetThrough(TempDir()));
    const std::string rootOnly = TempDir() + "/root-only";
    std::ofstream(rootOnly) << "root";
    ASSERT_EQ(::chmod(rootOnly.c_str(), 0600), 0);
    const std::string folder = TempDir() + "/users";
    ASSERT_TRUE(TestOracleUser::MakeFolder(folder, 0700));
    const std::vector<gid_t> ownGroups = ThreadGroups();
    ASSERT_EQ(ActAsUser::FileUser(), c_rootUid);

    // A thread that was running before the scope began (a thread started in
    // it would begin with the acting thread's identity) looks while it lasts.
    struct OtherThread {
        uid_t user = 1;
        bool reads = false;
        std::vector<gid_t> groups;
    } seen;
    std::promise<void> acting;
    std::promise<void> looked;
    std::thread other([&] {
        acting.get_future().wait();
        seen.user = ActAsUser::FileUser();
        seen.reads = CanOpen(rootOnly);
        seen.groups = ThreadGroups();
        looked.set_value();
    });
    {
        ActAsUser scope;
        std::string refusal;
        const bool taken = scope.Take(TestOracleUser::Name(), refusal);
        acting.set_value();
        looked.get_future().wait();
        other.join();
        ASSERT_TRUE(taken) << refusal;
        EXPECT_EQ(seen.user, c_rootUid);
        EXPECT_TRUE(seen.reads);
        EXPECT_EQ(seen.groups, ownGroups);

        EXPECT_EQ(ActAsUser::FileUser(), TestOracleUser::Uid());
        EXPECT_EQ(::geteuid(), c_rootUid);
        EXPECT_FALSE(CanOpen(rootOnly));
        EXPECT_EQ(errno, EACCES);
        const std::vector<gid_t> groups = ThreadGroups();
        EXPECT_NE(std::find(groups.begin(), groups.end(), TestOracleUser::Gid()), groups.end());
        EXPECT_EQ(std::find(groups.begin(), groups.end(), gid_t(0)), groups.end());
        const std::string made = folder + "/made";
        const int fd = ::open(made.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0600);
        ASSERT_GE(fd, 0);
        ::close(fd);
        struct stat info {};
        ASSERT_EQ(::stat(made.c_str(), &info), 0);
        EXPECT_EQ(info.st_uid, TestOracleUser::Uid());
        EXPECT_EQ(info.st_gid, TestOracleUser::Gid());

        // One scope at a time: a second would give back the wrong identity.
        ActAsUser nested;
        errno = 0;
        EXPECT_FALSE(nested.Take(TestOracleUser::Name(), refusal));
        EXPECT_EQ(errno, EBUSY) << refusal;
        EXPECT_EQ(ActAsUser::FileUser(), TestOracleUser::Uid());
    }
    EXPECT_EQ(ActAsUser::FileUser(), c_rootUid);
    EXPECT_EQ(ThreadGroups(), ownGroups);
    EXPECT_TRUE(CanOpen(rootOnly));
}

TEST_F(ActAsUserTest, RefusesNoUserAnUnknownOneAndRoot)
{
    const struct {
        const char* what;
        const char* name;
        int error;
    } cases[] = {
        {"no name", "", EINVAL},
        {"a name the host does not know", "no-such-user-x", ENOENT},
        {"root", "root", EPERM},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        ActAsUser acting;
        std::string refusal;
        errno = 0;
        EXPECT_FALSE(acting.Take(c.name, refusal));
        EXPECT_EQ(errno, c.error) << refusal;
        EXPECT_FALSE(refusal.empty());
        EXPECT_EQ(ActAsUser::FileUser(), ::geteuid());
    }
}

// A process that is not privileged already acts with its own user's rights:
// it takes only that user, and changes nothing.
TEST_F(ActAsUserTest, UnprivilegedProcessActsOnlyAsItself)
{
    const auto body = [](ChildChannel& out) {
        if (TestOracleUser::Privileged()) {
            const uid_t uid = TestOracleUser::Uid();
            const gid_t gid = TestOracleUser::Gid();
            if (::setgroups(0, nullptr) != 0 || ::setgid(gid) != 0 || ::setuid(uid) != 0)
                return 1;
        }
        const uid_t self = ::geteuid();
        passwd* entry = ::getpwuid(self);
        if (!entry)
            return 2;
        const std::string me = entry->pw_name;
        const std::string another = AnotherUser(self);
        std::string refusal;
        {
            ActAsUser acting;
            out.Say(acting.Take(me, refusal) && ActAsUser::FileUser() == self ? "self|" : "self refused|");
        }
        ActAsUser acting;
        errno = 0;
        const bool taken = !another.empty() && acting.Take(another, refusal);
        out.Say(!another.empty() && !taken && errno == EPERM ? "another refused|" : "another taken|");
        out.Say(ActAsUser::FileUser() == self ? "unchanged" : "changed");
        return 0;
    };
    const ChildResult result = RunInChild(body);
    ASSERT_TRUE(result.Succeeded()) << result.output;
    EXPECT_EQ(result.output, "self|another refused|unchanged");
}

}  // namespace
