#include <fcntl.h>
#include <grp.h>
#include <linux/capability.h>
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

#include "host/ActAsUser.h"
#include "host/ThreadCapabilities.h"
#include "tests/support/ChildProcess.h"
#include "tests/support/SimFixture.h"
#include "tests/support/TestOracleUser.h"
#include "tests/support/UserDatabaseOverlay.h"

namespace {

const uid_t c_rootUid = 0;
// As /proc shows an empty capability set.
const char* const c_noCapabilities = "0000000000000000";
// More than a small process's memory map takes.
const char* const c_ready = "ready";

// The calling thread's effective capabilities, as the kernel shows them.
std::string EffectiveCapabilities()
{
    const std::string label = "CapEff:";
    std::ifstream status("/proc/thread-self/status");
    for (std::string line; std::getline(status, line);)
        if (line.compare(0, label.size(), label) == 0)
            return line.substr(line.find_first_not_of(" \t", label.size()));
    return std::string();
}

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

// Only the file capabilities go with the file user; the others would let the
// thread read what the user cannot, such as the memory map of any process of
// root's. While it acts, the thread holds none, and has them back after.
TEST_F(ActAsUserTest, HoldsNoCapabilityOfRootsWhileActing)
{
    if (!TestOracleUser::Privileged())
        GTEST_SKIP() << "needs root: only a privileged process takes another user's rights";
    // A process of root's besides this one: the kernel lets a process read its
    // own memory map whoever it acts as.
    ChildProcess rootProcess([](ChildChannel& say) {
        say.Say(c_ready);
        ::pause();
        return 0;
    });
    ASSERT_TRUE(rootProcess.WaitFor(c_ready));
    const std::string maps = "/proc/" + std::to_string(rootProcess.Pid()) + "/maps";
    const std::string own = EffectiveCapabilities();
    ASSERT_FALSE(own.empty());
    ASSERT_NE(own, c_noCapabilities);
    // Opened by name on purpose: a named path never reaches the process
    // table (NamedPath refuses it), and the kernel's own check is what is
    // looked at here.
    std::string refusal;
    ASSERT_TRUE(CanOpen(maps));
    {
        ActAsUser acting;
        ASSERT_TRUE(acting.Take(TestOracleUser::Name(), refusal)) << refusal;
        EXPECT_EQ(EffectiveCapabilities(), c_noCapabilities);
        errno = 0;
        EXPECT_FALSE(CanOpen(maps));
        EXPECT_EQ(errno, EACCES);
    }
    EXPECT_EQ(EffectiveCapabilities(), own);
    EXPECT_EQ(ActAsUser::FileUser(), c_rootUid);
    EXPECT_TRUE(CanOpen(maps));
}

// A user in root's group, as its primary group or another, would lend the
// thread group 0 and with it root's group-readable files.
TEST_F(ActAsUserTest, RefusesAUserInRootsGroup)
{
    if (!TestOracleUser::Privileged())
        GTEST_SKIP() << "needs root: only root shows the test its own user database";
    const std::string folder = TempDir();
    const ChildResult result = RunInChild([&folder](ChildChannel& say) {
        std::string why;
        if (!UserDatabaseOverlay::AddRootGroupUsers(folder, why)) {
            say.Say(why);
            return 1;
        }
        for (const char* name : {UserDatabaseOverlay::c_primaryInRootsGroup, UserDatabaseOverlay::c_memberOfRootsGroup,
                                 UserDatabaseOverlay::c_plainUser}) {
            ActAsUser acting;
            std::string refusal;
            errno = 0;
            const bool taken = acting.Take(name, refusal);
            const bool says = refusal.find("root's group") != std::string::npos;
            say.Say(std::string(name) + (taken ? " taken" : errno == EPERM && says ? " refused" : " other") + "|");
            if (!taken && ActAsUser::FileUser() != c_rootUid)
                return 2;
        }
        return 0;
    });
    ASSERT_TRUE(result.Succeeded()) << result.output;
    EXPECT_EQ(result.output, std::string(UserDatabaseOverlay::c_primaryInRootsGroup) + " refused|" +
                                 UserDatabaseOverlay::c_memberOfRootsGroup + " refused|" +
                                 UserDatabaseOverlay::c_plainUser + " taken|");
}

// Without the capability to change them, the calls that set the file user
// and group change nothing and say nothing: only the ids read back tell, and
// the thread must not go on as root as if it acted for the user.
TEST_F(ActAsUserTest, RefusesWhenTheIdsDoNotTake)
{
    if (!TestOracleUser::Privileged())
        GTEST_SKIP() << "needs root: only a privileged process takes another user's rights";
    const uint64_t c_setUid = uint64_t(1) << CAP_SETUID;
    const uint64_t c_setGid = uint64_t(1) << CAP_SETGID;
    const struct {
        const char* what;
        uint64_t dropped;
    } cases[] = {
        {"without CAP_SETUID (the file user stays root)", c_setUid},
        {"without CAP_SETGID (the groups stay root's)", c_setGid},
        {"without both", c_setUid | c_setGid},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        const ChildResult result = RunInChild([&c](ChildChannel& say) {
            ThreadCapabilities::Sets sets;
            if (!ThreadCapabilities::Read(sets))
                return 1;
            sets.effective &= ~c.dropped;
            sets.permitted &= ~c.dropped;
            ThreadCapabilities::Sets reduced;
            if (!ThreadCapabilities::Write(sets) || !ThreadCapabilities::Read(reduced) || reduced != sets)
                return 2;
            const std::vector<gid_t> groups = ThreadGroups();
            {
                ActAsUser acting;
                std::string refusal;
                errno = 0;
                say.Say(acting.Take(TestOracleUser::Name(), refusal) ? "taken" : "refused");
                say.Say(errno == EPERM ? " EPERM" : " errno " + std::to_string(errno));
            }
            ThreadCapabilities::Sets after;
            const bool unchanged = ActAsUser::FileUser() == c_rootUid && ThreadGroups() == groups &&
                                   ThreadCapabilities::Read(after) && after == sets;
            say.Say(unchanged ? " unchanged" : " changed");
            return 0;
        });
        ASSERT_TRUE(result.Succeeded()) << result.output << " exit " << result.exitCode;
        EXPECT_EQ(result.output, "refused EPERM unchanged");
    }
}

TEST_F(ActAsUserTest, RefusesNoUserAnUnknownOneAndRoot)
{
    const struct {
        const char* what;
        std::string name;
        int error;
    } cases[] = {
        {"no name", "", EINVAL},
        {"a name the host does not know", "no-such-user-x", ENOENT},
        // The database would read it up to the NUL, as the user before it.
        {"a name with a NUL inside", std::string(TestOracleUser::Name()).append(1, '\0').append("x"), ENOENT},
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
