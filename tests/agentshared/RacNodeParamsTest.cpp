// Both agents read a RAC database's parameters from the node of the local
// client. What each does beside (the newer agent's control client, the older
// agent's untaken TNS_ADMIN) stays in each agent's own test.
#include <string>

#include "common/OracleProp_t.h"
#include "sim/CallNames.h"
#include "tests/agentshared/BothAgents.h"
#include "tests/agentshared/RacNodeRecords.h"

namespace {

// Each kind supplies Describe, readers for SID, home, connect string and client id, and
// c_unreadSid, so the shared tests can check both agents' different storage the same way.
template <class Kind>
struct RacParamsOf;

// The newer agent reads into its context's properties, which stand empty
// when nothing was read.
template <>
struct RacParamsOf<NewerAgent> {
    // What Sid gives after a failed read: an empty string, because the newer agent's properties
    // stand empty rather than absent.
    static constexpr const char* c_unreadSid = "";
    // Describes a backup with a version query of a RAC application, on the instance racnodes
    // registers, so InitParameters finds that database.
    static void Describe(TestAgent& agent, EvEvent& event)
    {
        auto* context = new TestContext();
        ctxtest::DescribeJob(*context, event, C::eJmBackup | C::eJmVersionQuery, KY_APPTYPE_ORACLE_RAC);
        context->SetInstanceId(racnodes::c_racInstanceId);
        agent.m_context.reset(context);
    }
    static std::string Sid(const TestAgent& agent) { return Prop(agent, &OracleProp_t::m_sid); }
    static std::string Home(const TestAgent& agent) { return Prop(agent, &OracleProp_t::m_oracleHome); }
    static std::string Connect(const TestAgent& agent)
    {
        const OracleProp_t* prop = agent.m_context->GetOracleProp();
        // "(null)" stands for a missing property block, so a test can tell it apart from an empty
        // connect string.
        return prop ? prop->m_connectUser.str() : "(null)";
    }
    static unsigned ClientId(const TestAgent& agent) { return agent.m_context->GetClientId(); }
    static void SetClientId(TestAgent& agent, unsigned id) { agent.m_context->SetClientId(id); }

private:
    // The pointer to member picks which string field to read, so Sid and Home share one null
    // check.
    static std::string Prop(const TestAgent& agent, std::string OracleProp_t::*field)
    {
        const OracleProp_t* prop = agent.m_context->GetOracleProp();
        return prop ? prop->*field : "(null)";
    }
};

// The older agent into its own members, which stay unset.
template <>
struct RacParamsOf<OlderAgent> {
    // The older agent's members stay null after a failed read, which Text turns into "(null)".
    static constexpr const char* c_unreadSid = "(null)";
    static void Describe(TestLegacyAgent& agent, EvEvent&)
    {
        agent.m_initArgs.instanceId = racnodes::c_racInstanceId;
        agent.m_initArgs.appType = KY_APPTYPE_ORACLE_RAC;
    }
    static std::string Sid(const TestLegacyAgent& agent) { return Text(agent.m_oraSID); }
    static std::string Home(const TestLegacyAgent& agent) { return Text(agent.m_oraHome); }
    static std::string Connect(const TestLegacyAgent& agent) { return Text(agent.m_oraConnect); }
    static unsigned ClientId(const TestLegacyAgent& agent) { return agent.m_initArgs.clientId; }
    static void SetClientId(TestLegacyAgent& agent, unsigned id) { agent.m_initArgs.clientId = id; }

private:
    // Keeps a null member from reaching std::string, which cannot be built from a null pointer.
    static std::string Text(const char* text) { return text ? text : "(null)"; }
};

template <class Kind>
class RacNodeParamsTest : public BothAgentsFixture<Kind> {
protected:
    using Of = RacParamsOf<Kind>;

    // The database is registered for ctxtest::c_clientId, the fixture's local client, before the
    // agent is described. The password key setting is written first.
    void SetUp() override
    {
        BothAgentsFixture<Kind>::SetUp();
        RegistryStore::Write("Base", "sPasswordKey", "agent-test-key");
        racnodes::AddDatabase(ctxtest::c_clientId);
        Of::Describe(this->agent, this->event);
    }
};

TYPED_TEST_SUITE(RacNodeParamsTest, BothAgents, AgentKindName);

// The other client's node is added first, so the values must be picked by client id and not by
// order.
TYPED_TEST(RacNodeParamsTest, LocalNodeSuppliesTheValues)
{
    using Of = RacParamsOf<TypeParam>;
    racnodes::AddNode(racnodes::c_otherClientId, "racdb2", "/u02/db");
    racnodes::AddNode(ctxtest::c_clientId, "racdb1", "/u01/db");
    ASSERT_EQ(this->agent.InitParameters(), 0);
    EXPECT_EQ(Of::Sid(this->agent), "racdb1");
    EXPECT_EQ(Of::Home(this->agent), "/u01/db");
    // Built from the node's user, the deciphered password and its service: sys, then c_secret,
    // then @racsvc.
    EXPECT_EQ(Of::Connect(this->agent), std::string("sys/") + racnodes::c_secret + "@racsvc");
    EXPECT_EQ(Of::ClientId(this->agent), ctxtest::c_clientId);
    EXPECT_TRUE(this->Sim().HasLog("Retrieving RAC instance info for client id = 2"));
    // The deciphered password must not appear in any log line.
    for (const auto& line : this->Sim().Logs())
        EXPECT_EQ(line.text.find(racnodes::c_secret), std::string::npos) << line.text;
}

// No node belongs to this client, yet InitParameters still succeeds; the SID is empty and the
// connect string falls back to "/".
TYPED_TEST(RacNodeParamsTest, NoNodeOfThisClient)
{
    using Of = RacParamsOf<TypeParam>;
    racnodes::AddNode(racnodes::c_otherClientId, "racdb2", "/u02/db");
    ASSERT_EQ(this->agent.InitParameters(), 0);
    EXPECT_EQ(Of::Sid(this->agent), "");
    EXPECT_EQ(Of::Connect(this->agent), "/");
}

TYPED_TEST(RacNodeParamsTest, UnreadNodeListFails)
{
    using Of = RacParamsOf<TypeParam>;
    racnodes::AddNode(ctxtest::c_clientId, "racdb1", "/u01/db");
    // The node list itself is refused, so the read fails after the client id has been recorded.
    this->Sim().Fail(call::OracleRacInstance::getRacInstanceList);
    EXPECT_EQ(this->agent.InitParameters(), -1);
    EXPECT_TRUE(this->Sim().HasLog("Error: OracleRacInstance::getRacInstanceList failed for trelvan instanceId=8"));
    EXPECT_EQ(Of::ClientId(this->agent), ctxtest::c_clientId);
    EXPECT_EQ(Of::Sid(this->agent), Of::c_unreadSid);
}

// Client id 0 would take the first node, another host's SID and credentials:
// an unknown local client fails, and the id asked of it is still recorded.
TYPED_TEST(RacNodeParamsTest, FailedLocalClientLookupFails)
{
    using Of = RacParamsOf<TypeParam>;
    racnodes::AddNode(racnodes::c_otherClientId, "racdb2", "/u02/db");
    racnodes::AddNode(ctxtest::c_clientId, "racdb1", "/u01/db");
    const unsigned staleClientId = 77;
    // A stale id is set first, so the check below shows it replaced by 0 rather than kept.
    Of::SetClientId(this->agent, staleClientId);
    // Refuses the first lookup of the local client.
    this->Sim().Fail(call::KYClient::lookup, 1);
    EXPECT_EQ(this->agent.InitParameters(), -1);
    EXPECT_TRUE(this->Sim().HasLog("Failed to look up the local client"));
    EXPECT_EQ(Of::Sid(this->agent), Of::c_unreadSid);
    EXPECT_EQ(Of::ClientId(this->agent), 0u);
}

}  // namespace
