/*
 * Tests how the newer agent picks the OS user for Oracle commands, checks the user's install-group
 * membership, tells whether the control client is remote and picks the MySQL backup level. Each
 * test sets environment variables or registry values, calls one agent method on a backup-mode
 * context that already holds Oracle properties, and compares its result or the events and logs the
 * simulation recorded. KyOraOSUser and KyMySQLBkpLvl are unset when the fixture ends, so each case
 * inside a test sets or unsets them before its call.
 */
#include <unistd.h>

#include <cstdlib>
#include <string>
#include <vector>

#include "common/OracleProp_t.h"
#include "host/HostUsers.h"
#include "info/HostNames.h"
#include "jobmgr/KYBkpJobClient.h"
#include "sim/CallNames.h"
#include "tests/agentshared/BothAgents.h"
#include "tests/support/ChildProcess.h"
#include "tests/support/ForgedText.h"
#include "tests/support/VariablesUnsetAtEnd.h"

namespace {

// C stands for OraBaseContext, so its job-mode constants read short.
typedef OraBaseContext C;

const char* const c_userVariable = "KyOraOSUser";
const char* const c_mySqlVariable = "KyMySQLBkpLvl";
const int c_levelFull = KYBKPLEVEL_FULL;
const int c_levelIncr = KYBKPLEVEL_INCR;

class OracleUserTest : public BothAgentsFixture<NewerAgent> {
protected:
    // Allocating the Oracle properties here lets tests write m_oraOSUser through GetOracleProp()
    // without preparing it themselves.
    void SetUp() override
    {
        BothAgentsFixture::SetUp();
        GiveContext(agent, C::eJmBackup);
        Ctx(agent).AllocateOracleProp();
    }
    // The string is passed in as the given name and comes back rewritten; the cases show the
    // result is an option text such as " -u nobody".
    std::string OsUser(const char* given = "")
    {
        std::string user = given;
        agent.GetOSUserName(user);
        return user;
    }
    // The name of the process's effective user.
    static std::string Me()
    {
        // An effective uid without a user entry gives an empty name, so the fallback cases would
        // then expect " -u ".
        HostUser me;
        return HostUsers::ById(static_cast<uint32_t>(::geteuid()), me) ? me.name : std::string();
    }

    VariablesUnsetAtEnd m_variables{c_userVariable, c_mySqlVariable};
};

TEST_F(OracleUserTest, OsUserOfThePrivilegedProcess)
{
    // The variable overrides the given name; an empty one, one beginning with '-' or one holding a
    // blank is not taken, and the process's own user is used instead of the empty given name.
    struct Case {
        const char* name;
        const char* variable;  // null: not set
        const char* given;
        std::string expected;
    } cases[] = {
        {"variable wins", "nobody", "", " -u nobody"},
        {"empty variable", "", "", " -u " + Me()},
        {"given name without variable", nullptr, "oracle", " -u oracle"},
        {"option is no user name", "-oProxyCommand", "", " -u " + Me()},
        {"blank in the name", "a b", "", " -u " + Me()},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // A null variable means unset, so only then does the given name reach the agent.
        if (c.variable)
            setenv(c_userVariable, c.variable, 1);
        else
            unsetenv(c_userVariable);
        EXPECT_EQ(OsUser(c.given), c.expected);
    }
}

TEST_F(OracleUserTest, UnprivilegedProcessNamesOnlyItself)
{
    // setuid to nobody cannot be undone, so it runs in a child whose output the parent checks.
    const ChildResult result = RunInChild([this](ChildChannel& out) {
        HostUser nobody;
        // Returning 1 when nobody cannot be taken on makes the parent's success assertion fail.
        if (!HostUsers::ByName("nobody", nobody) || ::setgid(nobody.gid) != 0 || ::setuid(nobody.uid) != 0)
            return 1;
        // As nobody, naming root is refused and logged, and the result falls back to nobody
        // itself; naming nobody is then accepted as is.
        setenv(c_userVariable, "root", 1);
        out.Say(OsUser() + "|");
        out.Say(Sim().HasLog("does not name the user of this process") ? "refused|" : "taken|");
        setenv(c_userVariable, "nobody", 1);
        out.Say(OsUser());
        return 0;
    });
    ASSERT_TRUE(result.Succeeded());
    EXPECT_EQ(result.output, " -u nobody|refused| -u nobody");
}

TEST_F(OracleUserTest, InstallGroupMembership)
{
    HostUser me;
    ASSERT_TRUE(HostUsers::ById(static_cast<uint32_t>(::geteuid()), me));
    struct Case {
        const char* name;
        const char* group;  // null: not configured
        std::string user;
        int expected;
        bool event;
    } cases[] = {
        {"no group configured", nullptr, "nobody", 0, false},
        {"member by the primary group", "root", me.name, 0, false},
        {"not a member", "root", "nobody", 1, true},
        {"unknown user", "root", "no-such-user-x", 1, true},
        {"unknown group", "no-such-group-x", me.name, 1, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Sim().Reset();
        if (c.group)
            RegistryStore::Write("Base", "sTrelvanGroup", c.group);
        else
            RegistryStore::Delete("Base", "sTrelvanGroup");
        Ctx(agent).GetOracleProp()->m_oraOSUser = c.user;
        // The buffer starts as "x" so the check below proves the method overwrites it, with an
        // empty text when no group is configured.
        char group[OraAgentBase20::c_groupSize] = "x";
        EXPECT_EQ(agent.VerifyOraUserGroup(group), c.expected);
        EXPECT_STREQ(group, c.group ? c.group : "");
        // Only a user outside the group or an unknown user raises the event; an unknown group
        // fails with 1 but raises none.
        const auto events = Sim().CallsTo(call::EvEvent::CriticalEvent);
        ASSERT_EQ(events.size(), c.event ? 1u : 0u);
        if (c.event) {
            EXPECT_EQ(events[0].args[0], sim::Hex(OraAgentBase20::c_notInGroupEvent));
            EXPECT_NE(events[0].ToString().find(c.user), std::string::npos);
        }
    }
}

// The user's name is the server's text: the event carries it shown.
TEST_F(OracleUserTest, InstallGroupEventShowsTheUser)
{
    RegistryStore::Write("Base", "sTrelvanGroup", "root");
    // The forged name must reach both user places of the event in its shown form, forged::c_shown.
    Ctx(agent).GetOracleProp()->m_oraOSUser = forged::c_text;
    char group[OraAgentBase20::c_groupSize] = "";
    EXPECT_EQ(agent.VerifyOraUserGroup(group), 1);
    const auto events = Sim().CallsTo(call::EvEvent::CriticalEvent);
    ASSERT_EQ(events.size(), 1u);
    EXPECT_EQ(events[0].args, (std::vector<std::string>{sim::Hex(OraAgentBase20::c_notInGroupEvent), "0", "0",
                                                        forged::c_shown, "root", forged::c_shown, "root"}));
}

TEST_F(OracleUserTest, ControlClientRemote)
{
    bool remote = false;
    // An empty client name counts as remote; the local host's mangled name counts as local.
    Ctx(agent).SetCtrlClientName("");
    EXPECT_EQ(agent.IsCtrlClientRemote(remote), 0);
    EXPECT_TRUE(remote);
    Ctx(agent).SetCtrlClientName(GetLocalHostMangledName());
    EXPECT_EQ(agent.IsCtrlClientRemote(remote), 0);
    EXPECT_FALSE(remote);
}

TEST_F(OracleUserTest, MySqlIncrementalOnlyForExactlyOne)
{
    struct Case {
        const char* value;  // null: not set
        int expected;
    } cases[] = {
        {"1", c_levelIncr}, {"01", c_levelFull}, {"2", c_levelFull}, {" 1", c_levelFull}, {nullptr, c_levelFull}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.value ? c.value : "(unset)");
        if (c.value)
            setenv(c_mySqlVariable, c.value, 1);
        else
            unsetenv(c_mySqlVariable);
        // The level is reset first, so the value read afterwards is the one the method set.
        Ctx(agent).SetBkpLevel(0);
        agent.UpdateBackupLvlForMySqlIncr();
        EXPECT_EQ(Ctx(agent).GetBkpLevel(), c.expected);
    }
}

}  // namespace
