// The environment both agents fill for an Oracle tool.
#include <cstdlib>
#include <cstring>
#include <iterator>
#include <string>
#include <vector>

#include "agentshared/AgentNames.h"
#include "common/OracleProp_t.h"
#include "tests/agentshared/BothAgents.h"
#include "tests/agentshared/EnvEntries.h"
#include "tests/support/ChildProcess.h"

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
    static void ForInstance(TestAgent& agent, EvEvent& event, const std::string& tnsAdmin = std::string())
    {
        auto* context = new TestContext();
        ctxtest::DescribeJob(*context, event, C::eJmBackup | C::eJmDataPhase);
        context->SetRegSectionName("OracleAgent");
        context->AllocateOracleProp();
        OracleProp_t& prop = *context->GetOracleProp();
        prop.m_sid = "ORCL";
        prop.m_oracleHome = c_home;
        prop.m_oraOSUser = "oracle";
        prop.m_tnsAdmin = tnsAdmin;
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
    static void ForInstance(TestLegacyAgent& agent, EvEvent&, const std::string& tnsAdmin = std::string())
    {
        delete[] agent.m_oraTnsAdmin;
        agent.m_oraTnsAdmin = new char[tnsAdmin.size() + 1];
        std::memcpy(agent.m_oraTnsAdmin, tnsAdmin.c_str(), tnsAdmin.size() + 1);
    }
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

// The tools find each variable by its place in the lists: every name in its
// place with its value, TNS_ADMIN only when the instance has one, and the
// library path keeping the process's entries and adding the home's.
TYPED_TEST(EnvironmentTest, ListsHoldEachNameInItsPlaceWithItsValue)
{
    using Of = EnvironmentOf<TypeParam>;
    const char* const c_processLibraryPath = "/opt/own/lib";
    const char* const c_names[] = {"ORACLE_HOME", "ORACLE_SID", "LD_LIBRARY_PATH", "ORACLE_USER", "NLS_LANG"};
    for (const std::string tnsAdmin : {"/u01/tns", ""}) {
        SCOPED_TRACE("TNS_ADMIN " + tnsAdmin);
        Of::ForInstance(this->agent, this->event, tnsAdmin);
        // In a child: the variables set are the process's.
        const ChildResult result = RunInChild([&](ChildChannel& out) {
            setenv("LD_LIBRARY_PATH", c_processLibraryPath, 1);
            EnvEntries env;
            std::string said = std::to_string(Of::Fill(this->agent, env));
            for (int i = 0; i < EnvEntries::c_size; ++i)
                said += std::string("|") + (env.names[i] ? env.names[i] : "(null)") + "=" +
                        (env.values[i] ? env.values[i] : "(null)");
            out.Say(said + "|" + EnvOrUnset("NLS_LANG"));
            return 0;
        });
        ASSERT_TRUE(result.Succeeded()) << result.output;
        std::vector<std::string> fields;
        for (size_t at = 0, bar; at <= result.output.size(); at = bar + 1) {
            bar = result.output.find('|', at);
            if (bar == std::string::npos)
                bar = result.output.size();
            fields.push_back(result.output.substr(at, bar - at));
        }
        ASSERT_EQ(fields.size(), 2u + EnvEntries::c_size) << result.output;
        EXPECT_EQ(fields[0], "0");
        for (size_t i = 0; i < std::size(c_names); ++i)
            EXPECT_EQ(fields[1 + i].substr(0, fields[1 + i].find('=') + 1), std::string(c_names[i]) + "=");
        EXPECT_EQ(fields[1], std::string("ORACLE_HOME=") + c_home);
        EXPECT_EQ(fields[2], "ORACLE_SID=ORCL");
        const std::string libraryPath = ":" + fields[3].substr(std::strlen("LD_LIBRARY_PATH=")) + ":";
        EXPECT_NE(libraryPath.find(std::string(":") + c_processLibraryPath + ":"), std::string::npos) << libraryPath;
        EXPECT_NE(libraryPath.find(std::string(":") + c_home + "/lib64:"), std::string::npos) << libraryPath;
        EXPECT_EQ(fields[4], "ORACLE_USER=oracle");
        // The tools' NLS_LANG is the one the process is given.
        EXPECT_EQ(fields[5], "NLS_LANG=" + fields.back());
        EXPECT_NE(fields.back(), "(unset)");
        EXPECT_EQ(fields[6], tnsAdmin.empty() ? "(null)=(null)" : "TNS_ADMIN=" + tnsAdmin);
        for (int i = 6; i < EnvEntries::c_size; ++i)
            EXPECT_EQ(fields[1 + i], "(null)=(null)") << i;
    }
}

// Whatever LD_LIBRARY_PATH the agent was started with, the tools' path holds
// no empty entry (a leading, trailing or doubled ":"): the loader would read
// one as the tools' current folder, a folder another user may write to.
// Otherwise each agent keeps its own rule. "B" stands for the install
// directory and "H" for the home.
TYPED_TEST(EnvironmentTest, LibraryPathHoldsNoEmptyEntry)
{
    using Of = EnvironmentOf<TypeParam>;
    char installDir[2048] = {};
    ASSERT_EQ(AgentNames::TrelvanBasePath(installDir, sizeof installDir), 0);
    const auto expand = [&](std::string text) {
        for (size_t at = 0; (at = text.find_first_of("BH", at)) != std::string::npos;) {
            const std::string by = text[at] == 'B' ? std::string(installDir) : std::string(c_home);
            text.replace(at, 1, by);
            at += by.size();
        }
        return text;
    };
    struct Case {
        const char* name;
        const char* path;  // null: unset
        const char* newer;
        const char* older;
    } cases[] = {
        {"unset", nullptr, "B:H/lib64:H/lib", "B:B64:H/lib64:H/lib"},
        {"empty", "", "B:H/lib64:H/lib", "B:B64:H/lib64:H/lib"},
        {"a colon alone", ":", "B:H/lib64:H/lib", "B:B64:H/lib64:H/lib"},
        {"doubled colon", "/a::/b", "B:H/lib64:H/lib:/a:/b", "/a:/b:B:B64:H/lib64:H/lib"},
        {"trailing colon", "/a:", "B:H/lib64:H/lib:/a", "/a:B:B64:H/lib64:H/lib"},
        {"leading colon", ":/a", "B:H/lib64:H/lib:/a", "/a:B:B64:H/lib64:H/lib"},
        {"the home as the last entry", "/a:H/lib", "B:H/lib64:H/lib:/a", "/a:H/lib:B:B64:H/lib64:H/lib"},
        {"the install directory as the last entry", "/a:B", "B:H/lib64:H/lib:/a", "/a:B:B:B64:H/lib64:H/lib"},
        {"the home after the install directory, then a colon", "B:H/lib:", "B:H/lib", "B:H/lib:B:B64:H/lib64:H/lib"},
    };
    Of::ForInstance(this->agent, this->event);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // In a child: the variables set are the process's.
        const ChildResult result = RunInChild([&](ChildChannel& out) {
            if (c.path)
                setenv("LD_LIBRARY_PATH", expand(c.path).c_str(), 1);
            else
                unsetenv("LD_LIBRARY_PATH");
            EnvEntries env;
            const int rc = Of::Fill(this->agent, env);
            out.Say(std::to_string(rc) + "|" + (env.values[2] ? env.values[2] : "(null)"));
            return 0;
        });
        ASSERT_TRUE(result.Succeeded()) << result.output;
        EXPECT_EQ(result.output, "0|" + expand(TypeParam::c_newer ? c.newer : c.older));
    }
}

}  // namespace
