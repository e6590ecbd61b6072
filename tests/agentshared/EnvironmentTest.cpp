// The environment both agents fill for an Oracle tool.
#include <cstdlib>
#include <string>

#include "agentshared/BothAgents.h"
#include "agentshared/EnvEntries.h"
#include "common/OracleProp_t.h"
#include "support/ChildProcess.h"

namespace {

const char* const c_home = "/u01/db";

// Describes the instance to an agent of the kind and fills its lists.
template <class Kind>
struct EnvironmentOf;

// The newer agent reads the instance from its context.
template <>
struct EnvironmentOf<NewerAgent> {
    // The room the agent has for the library path, its end included.
    static constexpr size_t c_libraryPathRoom = 4096;
    static void ForInstance(TestAgent& agent, EvEvent& event)
    {
        auto* context = new TestContext();
        ctxtest::DescribeJob(*context, event, C::eJmBackup | C::eJmDataPhase);
        context->SetRegSectionName("OracleAgent");
        context->AllocateOracleProp();
        OracleProp_t& prop = *context->GetOracleProp();
        prop.m_sid = "ORCL";
        prop.m_oracleHome = c_home;
        prop.m_oraOSUser = "oracle";
        agent.m_context.reset(context);
    }
    static int Fill(TestAgent& agent, EnvEntries& env)
    {
        return agent.FillUnixEnv(env.names, env.values, nullptr, nullptr, nullptr);
    }
};

// The older agent is handed it.
template <>
struct EnvironmentOf<OlderAgent> {
    static constexpr size_t c_libraryPathRoom = 1024;
    static void ForInstance(TestLegacyAgent&, EvEvent&) {}
    static int Fill(TestLegacyAgent& agent, EnvEntries& env)
    {
        return agent.FillUnixEnv(env.names, env.values, "ORCL", c_home, "oracle");
    }
};

template <class Kind>
using EnvironmentTest = BothAgentsFixture<Kind>;

TYPED_TEST_SUITE(EnvironmentTest, BothAgents, AgentKindName);

// Read as empty, the tools' library path would lose the process's entries:
// a path the agent has no room for fails before NLS is set, and what was
// filled before stays the caller's.
TYPED_TEST(EnvironmentTest, LibraryPathThatDoesNotFitFailsBeforeNlsIsSet)
{
    using Of = EnvironmentOf<TypeParam>;
    Of::ForInstance(this->agent, this->event);
    for (const size_t length : {Of::c_libraryPathRoom, size_t(5000)}) {
        SCOPED_TRACE(length);
        // In a child: the variables set are the process's.
        const ChildResult result = RunInChild([&](ChildChannel& out) {
            setenv("LD_LIBRARY_PATH", std::string(length, 'p').c_str(), 1);
            unsetenv("NLS_LANG");
            EnvEntries env;
            const int rc = Of::Fill(this->agent, env);
            out.Say(std::to_string(rc) + "|" + this->agent.m_firstErr + "|" + EnvOrUnset("NLS_LANG") + "|" +
                    (env.values[0] ? env.values[0] : "(null)") + "|" + (env.values[2] ? env.values[2] : "(null)"));
            return 0;
        });
        ASSERT_TRUE(result.Succeeded()) << result.output;
        EXPECT_EQ(result.output, "-1|GETENVIRONMENTVARIABLE(LD_LIBRARY_PATH) failed ret=" + std::to_string(length + 1) +
                                     ".|(unset)|" + c_home + "|(null)");
    }
}

}  // namespace
