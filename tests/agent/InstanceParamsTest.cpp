/*
 * Tests TestAgent::InitParameters against the simulated platform: the instance record's Oracle
 * properties become the connect string, SID, home, OS user, TNS admin folder and backup role held
 * in the context's OracleProp_t. InstanceParamsTest seeds a password key and a default property
 * set in SetUp. Each test overlays changed properties, then calls Start to give the agent a backup
 * context and an instance id before InitParameters runs. RacParamsTest adds a RAC database with
 * two nodes. The fault tests arm failing simulated calls and expect -1 rather than fallback
 * values.
 */
#include <cstdlib>
#include <map>
#include <string>

#include "appmgr/KYAppType.h"
#include "appmgr/OracleInstance.h"
#include "common/OracleProp_t.h"
#include "orainfo/OraInfoBase.h"
#include "sim/CallNames.h"
#include "tav/standin/PasswordCodec.h"
#include "tests/agent/AgentTestSupport.h"
#include "tests/agentshared/RacNodeRecords.h"
#include "tests/support/FaultSweep.h"

namespace {

// Short alias for the job-mode bit names.
typedef OraBaseContext C;

// Plain text of the stored password; every connectPassword default is enciphered from it, and the
// log and call scans search for exactly this text.
const char* const c_secret = "s3cr3t-pw";
const KYAppType c_appTypeRac = KY_APPTYPE_ORACLE_RAC;
// The role expected after InitParameters with the default oracleBackupRole of "2".
const int c_roleSysBackup = OraInfoBase::eConnectAsSysBackup;

class InstanceParamsTest : public AgentFixture {
protected:
    void SetUp() override
    {
        AgentFixture::SetUp();
        RegistryStore::Write("Base", "sPasswordKey", "agent-test-key");
        // Every test starts from the default property set.
        Properties({});
    }
    // The instance's Oracle properties: the defaults, with `changes` over them.
    void Properties(const std::map<std::string, std::string>& changes)
    {
        // The defaults are rebuilt on each call and all written again, so Properties({}) restores
        // them; a change overrides by key, but no key is ever removed here.
        std::map<std::string, std::string> props = {{"oracleUser", "oracle"},
                                                    {"oracleSid", "ORCL"},
                                                    {"oracleHome", "/u01/db"},
                                                    {"connectUser", "sys"},
                                                    {"connectService", "svc"},
                                                    {"tnsAdmin", "/u01/tns"},
                                                    {"oracleBackupRole", "2"},
                                                    {"walletAuthentication", "0"},
                                                    {"connectPassword", PasswordCodec::Encipher(c_secret)}};
        for (const auto& change : changes)
            props[change.first] = change.second;
        for (const auto& prop : props)
            InstanceRecord().Set(prop.first, prop.second);
    }
    void Start(KYAppType appType = KY_APPTYPE_ORACLE)
    {
        GiveContext(agent, C::eJmBackup | C::eJmVersionQuery, appType);
        // The RAC app type takes the RAC node records' instance id, so the reads reach the RAC
        // database RacParamsTest seeds; any other type takes c_instanceId.
        Ctx(agent).SetInstanceId(appType == c_appTypeRac ? racnodes::c_racInstanceId : c_instanceId);
    }
    // Dereferences without a null check; tests call it only after InitParameters or
    // AllocateOracleProp.
    OracleProp_t& Prop() { return *Ctx(agent).GetOracleProp(); }

    TestAgent agent;
};

TEST_F(InstanceParamsTest, ConnectStrings)
{
    const std::string stored = PasswordCodec::Encipher(c_secret);
    // An enciphered empty password, kept apart from an absent one (""); both are expected to give
    // "/" without a wallet.
    const std::string empty = PasswordCodec::Encipher("");
    struct Case {
        const char* name;
        std::map<std::string, std::string> changes;
        std::string expected;
    } cases[] = {
        {"user, password and service", {}, std::string("sys/") + c_secret + "@svc"},
        {"no service", {{"connectService", ""}}, std::string("sys/") + c_secret},
        {"empty password", {{"connectPassword", empty}}, "/"},
        {"no stored password", {{"connectPassword", ""}}, "/"},
        {"os authentication user", {{"connectUser", "/"}}, "/"},
        {"wallet without password", {{"connectPassword", ""}, {"walletAuthentication", "1"}}, "sys/@svc"},
        {"wallet, no user", {{"connectPassword", ""}, {"walletAuthentication", "1"}, {"connectUser", ""}}, "/@svc"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Resets the values the previous row changed, since Properties only overlays.
        Properties({});
        Properties(c.changes);
        Start();
        ASSERT_EQ(agent.InitParameters(), 0);
        EXPECT_EQ(Prop().m_connectUser, c.expected);
        EXPECT_EQ(Prop().m_sid, "ORCL");
        EXPECT_EQ(Prop().m_oracleHome, "/u01/db");
        EXPECT_EQ(Prop().m_oraOSUser, "oracle");
        EXPECT_EQ(Prop().m_tnsAdmin, "/u01/tns");
        EXPECT_EQ(Ctx(agent).GetBackupUserRole(), c_roleSysBackup);
        // Start sets eJmVersionQuery, and InitParameters is expected to clear it.
        EXPECT_EQ(Ctx(agent).GetJobMode() & C::eJmVersionQuery, 0u);
    }
}

TEST_F(InstanceParamsTest, PasswordNeverReachesLogsOrCalls)
{
    Start();
    ASSERT_EQ(agent.InitParameters(), 0);
    // Every log line and every recorded simulated call is searched for the plain password.
    for (const auto& line : Sim().Logs())
        EXPECT_EQ(line.text.find(c_secret), std::string::npos) << line.text;
    for (const auto& record : Sim().Calls())
        EXPECT_EQ(record.ToString().find(c_secret), std::string::npos) << record.ToString();
}

TEST_F(InstanceParamsTest, EmptySidTakesTheInstanceName)
{
    Properties({{"oracleSid", ""}});
    Start();
    ASSERT_EQ(agent.InitParameters(), 0);
    // An empty SID gives way to the instance's name, and the failed lookup is logged.
    EXPECT_EQ(Prop().m_sid, "orcl");
    EXPECT_TRUE(Sim().HasLog("Failed to get oracle SID"));
}

TEST_F(InstanceParamsTest, OutTextsWithoutContext)
{
    Start();
    Ctx(agent).AllocateOracleProp();
    Prop().m_connectUser = "kept";
    // Cleared so the check below sees what InitParameters sets, not a value from the environment.
    unsetenv("TNS_ADMIN");
    std::string home;
    std::string connect;
    // With false, InitParameters fills the home and connect out-texts and TNS_ADMIN, but leaves
    // the context's property object as it was, as "kept" shows; null out-pointers are accepted
    // too.
    ASSERT_EQ(agent.InitParameters(false, c_instanceId, &home, &connect), 0);
    EXPECT_EQ(home, "/u01/db");
    EXPECT_EQ(connect, std::string("sys/") + c_secret + "@svc");
    EXPECT_EQ(Prop().m_connectUser, "kept");
    EXPECT_STREQ(std::getenv("TNS_ADMIN"), "/u01/tns");
    unsetenv("TNS_ADMIN");
    EXPECT_EQ(agent.InitParameters(false, c_instanceId, nullptr, nullptr), 0);
    // Leaves TNS_ADMIN unset for later tests in the same process.
    unsetenv("TNS_ADMIN");
}

// The server's TNS_ADMIN goes into the process, whose tools inherit it, only
// as one absolute folder: a relative one is read below whatever folder a tool
// runs in, and its tnsnames.ora and sqlnet.ora decide where a connect, and
// its password, go. One that is not is said, shown, and left out, and the
// TNS_ADMIN the process held goes with it: it is another instance's, whose
// tnsnames.ora would decide where this instance's connect goes. The
// parameters are read all the same, as when the write itself fails.
TEST_F(InstanceParamsTest, OutTextsSetOnlyAnAbsoluteTnsAdmin)
{
    for (const TnsAdminCase& c : c_tnsAdminCases) {
        SCOPED_TRACE(c.name);
        // Reset clears the previous case's logs and calls, so the server records are seeded again.
        Sim().Reset();
        ctxtest::AddServerRecords();
        Properties({{"tnsAdmin", c.tnsAdmin}});
        Start();
        setenv("TNS_ADMIN", "/u01/instanceA/network/admin", 1);
        std::string home;
        std::string connect;
        EXPECT_EQ(agent.InitParameters(false, c_instanceId, &home, &connect), 0);
        EXPECT_EQ(home, "/u01/db");
        const char* set = std::getenv("TNS_ADMIN");
        // A case with no set value expects TNS_ADMIN unset afterwards, including the stale value
        // written just above.
        EXPECT_EQ(set ? std::string(set) : "(unset)", c.set ? c.set : "(unset)");
        std::string lines;
        for (const sim::LogLine& line : Sim().Logs())
            if (line.text.find("TNS_ADMIN") != std::string::npos)
                lines += line.kind + " " + line.text + "\n";
        // Exactly one line mentioning TNS_ADMIN is expected: the case's Error line, or else a
        // Debug line quoting the value set.
        EXPECT_EQ(lines, c.line ? "Error " + std::string(c.line) + "\n"
                                : "Debug Setting TNS_ADMIN=\"" + std::string(c.set) + "\" environment\n");
        unsetenv("TNS_ADMIN");
    }
}

TEST_F(InstanceParamsTest, ContextKeepsItsInstanceObject)
{
    Start();
    OracleInstance* held = new OracleInstance(c_instanceId);
    Ctx(agent).SetInstance(held);
    ASSERT_EQ(agent.InitParameters(), 0);
    // The context is expected to keep the pointer it was given rather than replace it with its own
    // instance object.
    EXPECT_EQ(Ctx(agent).GetOracleInstance(), held);
}

// What only the newer agent takes of a RAC database's nodes; the local node's
// values both agents read are tested over both in
// tests/agentshared/RacNodeParamsTest.cpp.
class RacParamsTest : public InstanceParamsTest {
protected:
    void SetUp() override
    {
        InstanceParamsTest::SetUp();
        // The database is added for the local client, and the other client's node is added before
        // the local one.
        racnodes::AddDatabase(c_clientId);
        racnodes::AddNode(racnodes::c_otherClientId, "racdb2", "/u02/db");
        racnodes::AddNode(c_clientId, "racdb1", "/u01/db");
    }
};

TEST_F(RacParamsTest, LocalNodeGivesTnsAdminAndTheFirstKnownNodeIsTheControlClient)
{
    Start(c_appTypeRac);
    ASSERT_EQ(agent.InitParameters(), 0);
    EXPECT_EQ(Prop().m_tnsAdmin, racnodes::c_tnsAdmin);
    // The control client name is expected to come from the other node, not the local one.
    EXPECT_NE(Ctx(agent).GetCtrlClientName().find("cl2"), std::string::npos);
}

TEST_F(RacParamsTest, UnreadNodeHostNameFails)
{
    // The next node would become the control client.
    Start(c_appTypeRac);
    // A failed host-name query is expected to fail the whole call with -1 and leave no control
    // client.
    Sim().Fail(call::KYClient::getNetworkHostnameMangled, 1);
    EXPECT_EQ(agent.InitParameters(), -1);
    EXPECT_TRUE(Ctx(agent).GetCtrlClientName().empty());
    EXPECT_TRUE(Sim().HasLog("Query of the host name of RAC node client 3 failed"));
}

TEST_F(InstanceParamsTest, EachPlatformCallFailing)
{
    FaultSweep sweep(
        [&] {
            // Seeds the client, instance and default properties the swept run reads.
            sim::AppMgr().AddClient(c_clientId, "cl1", "cl1.example.com");
            sim::AppMgr().AddInstance(c_instanceId, c_clientId, KY_APPTYPE_ORACLE, "orcl");
            Properties({});
        },
        [&] {
            // A fresh agent on each run, so nothing carries over from an earlier run.
            TestAgent sweptAgent;
            GiveContext(sweptAgent, C::eJmBackup);
            Ctx(sweptAgent).SetInstanceId(c_instanceId);
            if (sweptAgent.InitParameters() != 0)
                return SweepOutcome::Failure();
            const OracleProp_t& prop = *Ctx(sweptAgent).GetOracleProp();
            // The success text joins the SID, connect user, home and role with '|'; m_connectUser
            // is no std::string, hence .str().
            return SweepOutcome::Success(prop.m_sid + "|" + prop.m_connectUser.str() + "|" + prop.m_oracleHome + "|" +
                                         std::to_string(Ctx(sweptAgent).GetBackupUserRole()));
        });
    sweep.Run();
}

// A property the record does not carry keeps its stand-in; a query that failed
// is no such absence, and the stand-in would connect to another database or
// with more rights.
TEST_F(InstanceParamsTest, FailedQueryIsNoAbsentProperty)
{
    struct Case {
        const char* name;
        sim::CallName call;
        const char* line;
    } cases[] = {
        {"SID", call::OracleInstance::getOracleSid, "Query of the oracle SID failed"},
        {"backup role", call::OracleInstance::getOracleBackupRole, "Query of the oracle backup role failed"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Sim().Reset();
        SeedBase();
        Properties({});
        TestAgent one;
        GiveContext(one, C::eJmBackup);
        Ctx(one).SetInstanceId(c_instanceId);
        Sim().Fail(c.call, 1);
        EXPECT_EQ(one.InitParameters(), -1);
        EXPECT_TRUE(Sim().HasLog(c.line)) << c.line;
        // A failed query leaves the SID empty instead of falling back to the instance name as an
        // absent SID does.
        EXPECT_TRUE(Ctx(one).GetOracleProp()->m_sid.empty());
        ExpectArmedFaultsFired();
    }

    // Absent, the SID gives way to the instance name and the role stays the default.
    Sim().Reset();
    SeedBase();
    Properties({});
    // Erasing the keys, rather than writing empty values, makes them absent from the record.
    InstanceRecord().props.erase("oracleSid");
    InstanceRecord().props.erase("oracleBackupRole");
    Start();
    // Read before InitParameters so the role can be shown unchanged afterwards.
    const int defaultRole = Ctx(agent).GetBackupUserRole();
    ASSERT_EQ(agent.InitParameters(), 0);
    EXPECT_EQ(Prop().m_sid, "orcl");
    EXPECT_EQ(Ctx(agent).GetBackupUserRole(), defaultRole);
}

}  // namespace
