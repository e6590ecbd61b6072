// The home and SID both agents hand the Oracle information library beside the
// lists hold to the rules the lists' do, whichever of the job's values the
// fill put into the lists.
#include <cstring>
#include <string>
#include <utility>
#include <vector>

#include "common/OracleProp_t.h"
#include "orainfo/ClOraInfo.h"
#include "sim/CallNames.h"
#include "sim/Simulation.h"
#include "tests/agentshared/BothAgents.h"
#include "tests/agentshared/EnvEntries.h"
#include "tests/support/ChildProcess.h"

namespace {

// What the library is to connect to: the job's home and SID and, for a
// duplicate restore whose target connects through the OS, the target's SID
// (null: no duplicate), which the newer agent's fill puts into the lists.
struct BrowsedInstance {
    std::string home;
    std::string sid;
    const char* targetSid;
};

template <class Kind>
struct BrowseInitOf;

// The newer agent reads the instance from its context's Oracle properties.
template <>
struct BrowseInitOf<NewerAgent> {
    static bool Describe(TestAgent& agent, EvEvent& event, const BrowsedInstance& instance)
    {
        auto* context = new TestContext();
        ctxtest::DescribeJob(*context, event, instance.targetSid ? C::eJmRestore : C::eJmBackup | C::eJmDataPhase);
        context->SetRegSectionName("OracleAgent");
        context->AllocateOracleProp();
        OracleProp_t& prop = *context->GetOracleProp();
        prop.m_oracleHome = instance.home;
        prop.m_sid = instance.sid;
        prop.m_connectUser = "/";
        prop.m_oraOSUser = "oracle";
        if (instance.targetSid)
            context->MarkDuplicateOf(instance.targetSid);
        agent.m_context.reset(context);
        return true;
    }
};

// The older agent keeps it in its own members, and knows no duplicate.
template <>
struct BrowseInitOf<OlderAgent> {
    static bool Describe(TestLegacyAgent& agent, EvEvent&, const BrowsedInstance& instance)
    {
        if (instance.targetSid)
            return false;
        for (const auto& member :
             {std::make_pair(&agent.m_oraHome, instance.home), std::make_pair(&agent.m_oraSID, instance.sid),
              std::make_pair(&agent.m_oraUser, std::string("oracle")),
              std::make_pair(&agent.m_oraConnect, std::string("/"))}) {
            delete[] * member.first;
            *member.first = new char[member.second.size() + 1];
            std::memcpy(*member.first, member.second.c_str(), member.second.size() + 1);
        }
        return true;
    }
};

template <class Kind>
using BrowseInitTest = BothAgentsFixture<Kind>;

TYPED_TEST_SUITE(BrowseInitTest, BothAgents, AgentKindName);

// A home or SID the library would be handed that its rule refuses ends the
// set-up with the fill's failure text, raised, and the library is never
// called; one that holds reaches it. The newer agent's duplicate restore
// fills the lists with the target's SID but connects with the job's own,
// which is judged on its own.
TYPED_TEST(BrowseInitTest, TheLibraryIsHandedOnlyAHomeAndSidTheirRulesAdmit)
{
    const auto refused = [](const char* what, const char* shown, const char* why) {
        return std::string(what) + " [" + shown + "] not given to the Oracle tools: " + why + ".";
    };
    const char* const c_notPlain = "it is not a plain name";
    const struct {
        const char* name;
        BrowsedInstance instance;
        std::string failure;                    // the first error; empty: the library is set up
        std::vector<std::string> handedToInit;  // home, SID, user; empty: not called
    } cases[] = {
        {"plain", {"/u01/db", "ORCL", nullptr}, "", {"/u01/db", "ORCL", "oracle"}},
        {"no SID", {"/u01/db", "", nullptr}, "", {"/u01/db", "", "oracle"}},
        {"relative home",
         {"u01/db", "ORCL", nullptr},
         refused("Oracle home", "u01/db", "it is not an absolute path"),
         {}},
        {"home with a line break",
         {"/u01/db\n/tmp", "ORCL", nullptr},
         refused("Oracle home", "/u01/db\\x0A/tmp", "it holds a control byte"),
         {}},
        {"SID with a slash", {"/u01/db", "or/cl", nullptr}, refused("ORACLE_SID", "or/cl", c_notPlain), {}},
        {"duplicate, both plain", {"/u01/db", "ORCL", "AUX"}, "", {"/u01/db", "ORCL", "oracle"}},
        {"duplicate, job's SID with a slash",
         {"/u01/db", "or/cl", "AUX"},
         refused("ORACLE_SID", "or/cl", c_notPlain),
         {}},
        {"duplicate, job's SID ..", {"/u01/db", "..", "AUX"}, refused("ORACLE_SID", "..", c_notPlain), {}},
        {"duplicate, job's SID with a line break",
         {"/u01/db", "ORCL\n", "AUX"},
         refused("ORACLE_SID", "ORCL\\x0A", "it holds a control byte"),
         {}},
        {"duplicate, target's SID with a slash",
         {"/u01/db", "ORCL", "a/b"},
         refused("ORACLE_SID", "a/b", c_notPlain),
         {}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        typename TypeParam::Agent agent;
        TypeParam::Attach(agent, this->event);
        if (!BrowseInitOf<TypeParam>::Describe(agent, this->event, c.instance))
            continue;
        // In a child: the fill sets the process's variables.
        const ChildResult result = RunInChild([&](ChildChannel& out) {
            ClOraInfo info;
            EnvEntries env;
            std::string user = "oracle";
            std::string said =
                std::to_string(agent.BrowseInit(&info, &user[0], env.names, env.values)) + "|" + agent.m_firstErr + "|";
            for (const auto& init : sim::Simulation::Get().CallsTo(sim::call::OraInfoBase::Initialize0))
                for (const std::string& arg : init.args)
                    said += arg + ",";
            out.Say(said);
            return 0;
        });
        ASSERT_TRUE(result.Succeeded()) << result.output;
        std::string expected = (c.failure.empty() ? "0|" : "-1|") + c.failure + "|";
        for (const std::string& arg : c.handedToInit)
            expected += arg + ",";
        EXPECT_EQ(result.output, expected);
    }
}

}  // namespace
