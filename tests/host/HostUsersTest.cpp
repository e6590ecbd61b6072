#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdint>
#include <string>
#include <vector>

#include "host/HostUsers.h"
#include "tests/support/SimFixture.h"

namespace {

class HostUsersTest : public SimFixture {};

const uint32_t c_rootId = 0;
// An id no user or group of a test machine carries.
const uint32_t c_unusedId = 3999999999u;

TEST_F(HostUsersTest, UsersAndGroupsByNameAndId)
{
    HostUser user;
    ASSERT_TRUE(HostUsers::ByName("root", user));
    EXPECT_EQ(user.name, "root");
    EXPECT_EQ(user.uid, c_rootId);
    EXPECT_EQ(user.gid, c_rootId);
    HostUser byId;
    ASSERT_TRUE(HostUsers::ById(c_rootId, byId));
    EXPECT_EQ(byId.name, "root");

    // The database would read a name with a NUL inside up to the NUL: as root.
    const std::string cut = std::string("root").append(1, '\0').append("x");
    HostUser untouched;
    untouched.name = "kept";
    EXPECT_FALSE(HostUsers::ByName("", untouched));
    EXPECT_FALSE(HostUsers::ByName("no-such-user-x", untouched));
    EXPECT_FALSE(HostUsers::ByName(cut, untouched));
    EXPECT_FALSE(HostUsers::ById(c_unusedId, untouched));
    EXPECT_EQ(untouched.name, "kept");

    uint32_t gid = c_unusedId;
    ASSERT_TRUE(HostUsers::GroupId("root", gid));
    EXPECT_EQ(gid, c_rootId);
    gid = c_unusedId;
    EXPECT_FALSE(HostUsers::GroupId("", gid));
    EXPECT_FALSE(HostUsers::GroupId("no-such-group-x", gid));
    EXPECT_FALSE(HostUsers::GroupId(cut, gid));
    EXPECT_EQ(gid, c_unusedId);

    EXPECT_EQ(HostUsers::IsPrivileged(), ::geteuid() == 0);
}

// The primary group comes first, also when the group database does not list
// the user as a member of it; a user without a name has no groups.
TEST_F(HostUsersTest, GroupsOfAUserStartWithItsPrimaryGroup)
{
    HostUser me;
    ASSERT_TRUE(HostUsers::ById(static_cast<uint32_t>(::geteuid()), me));
    std::vector<uint32_t> groups;
    ASSERT_TRUE(HostUsers::GroupsOf(me, groups));
    ASSERT_FALSE(groups.empty());
    EXPECT_EQ(groups.front(), me.gid);

    HostUser other = me;
    other.gid = c_unusedId;
    ASSERT_TRUE(HostUsers::GroupsOf(other, groups));
    EXPECT_EQ(groups.front(), c_unusedId);
    EXPECT_EQ(std::count(groups.begin(), groups.end(), c_unusedId), 1);

    HostUser nameless;
    EXPECT_FALSE(HostUsers::GroupsOf(nameless, groups));
    HostUser cut = me;
    cut.name.append(1, '\0').append("x");
    EXPECT_FALSE(HostUsers::GroupsOf(cut, groups));
}

// Whose rights may be lent: nobody's; not root's, nor a user's in root's
// group, and not a user's whose groups cannot be read.
TEST_F(HostUsersTest, LendableGroupsLeaveRootsOut)
{
    HostUser nobody;
    ASSERT_TRUE(HostUsers::ByName("nobody", nobody));
    std::vector<uint32_t> expected;
    ASSERT_TRUE(HostUsers::GroupsOf(nobody, expected));
    std::vector<uint32_t> groups;
    std::string refusal;
    ASSERT_TRUE(HostUsers::LendableGroups(nobody, groups, refusal)) << refusal;
    EXPECT_EQ(groups, expected);

    HostUser root;
    ASSERT_TRUE(HostUsers::ByName("root", root));
    HostUser rootsGroup = nobody;
    rootsGroup.gid = c_rootId;
    HostUser nameless = nobody;
    nameless.name.clear();
    const struct {
        const char* what;
        HostUser user;
        const char* says;
    } cases[] = {
        {"root", root, "root"},
        {"primary group 0", rootsGroup, "root's group"},
        {"groups unread", nameless, "groups"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        groups.assign(1, c_unusedId);
        errno = 0;
        EXPECT_FALSE(HostUsers::LendableGroups(c.user, groups, refusal));
        EXPECT_NE(errno, 0);
        EXPECT_NE(refusal.find(c.says), std::string::npos) << refusal;
        EXPECT_EQ(groups, std::vector<uint32_t>(1, c_unusedId));
    }
}

}  // namespace
