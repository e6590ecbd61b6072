// The environment both agents fill for an Oracle tool.
#include <sys/stat.h>

#include <cstdlib>
#include <cstring>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "agentshared/AgentNames.h"
#include "agentshared/OraToolEnvironment.h"
#include "common/OracleProp_t.h"
#include "host/HostProcess.h"
#include "host/HostUsers.h"
#include "sim/Simulation.h"
#include "tests/agentshared/BothAgents.h"
#include "tests/agentshared/EnvEntries.h"
#include "tests/support/ChildProcess.h"
#include "tests/support/TestOracleUser.h"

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
    static int Fill(TestAgent& agent, EnvEntries& env, const std::string& home = c_home)
    {
        agent.m_context->GetOracleProp()->m_oracleHome = home;
        return agent.FillUnixEnv(env.names, env.values, nullptr, nullptr, nullptr);
    }  // As the command-id query hands them.
    static int FillGiven(TestAgent& agent, EnvEntries& env, const std::string& sid, const std::string& user)
    {
        return agent.FillUnixEnv(env.names, env.values, sid.c_str(), c_home, user.c_str());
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
    static int Fill(TestLegacyAgent& agent, EnvEntries& env, const std::string& home = c_home)
    {
        return agent.FillUnixEnv(env.names, env.values, "ORCL", home.c_str(), "oracle");
    }
    static int FillGiven(TestLegacyAgent& agent, EnvEntries& env, const std::string& sid, const std::string& user)
    {
        return agent.FillUnixEnv(env.names, env.values, sid.c_str(), c_home, user.c_str());
    }
};

template <class Kind>
using EnvironmentTest = BothAgentsFixture<Kind>;

// `text` with "B" standing for the install directory and "H" for the home.
std::string WithInstallDirAndHome(std::string text)
{
    char installDir[2048] = {};
    EXPECT_EQ(AgentNames::TrelvanBasePath(installDir, sizeof installDir), 0);
    for (size_t at = 0; (at = text.find_first_of("BH", at)) != std::string::npos;) {
        const std::string by = text[at] == 'B' ? std::string(installDir) : std::string(c_home);
        text.replace(at, 1, by);
        at += by.size();
    }
    return text;
}

// What an agent of the kind fills for the tools, started with `path` as its
// LD_LIBRARY_PATH (null: unset) and `sqlPath` as its SQLPATH (null: unset),
// for the home `home`, with the product's home `base` (null: the fixture's).
struct FilledForTools {
    std::string path;     // "<rc>|<library path>"
    std::string sqlPath;  // the process's SQLPATH after the fill, "(unset)" for none
    std::string lines;    // the log lines on either, "<kind> <tag>: <text>" each, one a line
};
template <class Kind, class Agent>
FilledForTools FilledFor(Agent& agent, const char* path, const std::string& home, const char* base = nullptr,
                         const char* sqlPath = nullptr)
{
    // In a child: the variables set are the process's.
    const ChildResult result = RunInChild([&](ChildChannel& out) {
        if (path)
            setenv("LD_LIBRARY_PATH", path, 1);
        else
            unsetenv("LD_LIBRARY_PATH");
        if (base)
            setenv("ORA_HOME_DIR", base, 1);
        if (sqlPath)
            setenv("SQLPATH", sqlPath, 1);
        else
            unsetenv("SQLPATH");
        EnvEntries env;
        const int rc = EnvironmentOf<Kind>::Fill(agent, env, home);
        std::string said =
            std::to_string(rc) + "|" + (env.values[2] ? env.values[2] : "(null)") + "\n" + EnvOrUnset("SQLPATH") + "\n";
        // Detail aside: what the agent says of either at any level an
        // administrator reads.
        for (const sim::LogLine& line : sim::Simulation::Get().Logs())
            if (line.kind != "DebugLvl" && (line.text.find("LD_LIBRARY_PATH") != std::string::npos ||
                                            line.text.find("SQLPATH") != std::string::npos))
                said += line.kind + " " + line.tag + ": " + line.text + "\n";
        out.Say(said);
        return 0;
    });
    EXPECT_TRUE(result.Succeeded()) << result.output;
    FilledForTools filled;
    const size_t pathEnd = result.output.find('\n');
    const size_t sqlPathEnd = result.output.find('\n', pathEnd + 1);
    filled.path = result.output.substr(0, pathEnd);
    if (pathEnd != std::string::npos && sqlPathEnd != std::string::npos) {
        filled.sqlPath = result.output.substr(pathEnd + 1, sqlPathEnd - pathEnd - 1);
        filled.lines = result.output.substr(sqlPathEnd + 1);
    }
    return filled;
}

// The places of the lists as the tests say them: "|<name>=<value>" each,
// "(null)" for either not filled.
std::string ListedPlaces(const EnvEntries& env)
{
    std::string said;
    for (int i = 0; i < EnvEntries::c_size; ++i)
        said += std::string("|") + (env.names[i] ? env.names[i] : "(null)") + "=" +
                (env.values[i] ? env.values[i] : "(null)");
    return said;
}

// What a child said, split at each "|".
std::vector<std::string> FieldsAtBars(const std::string& said)
{
    std::vector<std::string> fields;
    for (size_t at = 0, bar; at <= said.size(); at = bar + 1) {
        bar = said.find('|', at);
        if (bar == std::string::npos)
            bar = said.size();
        fields.push_back(said.substr(at, bar - at));
    }
    return fields;
}

// Why a variable is refused or removed.
const char* const c_notAbsoluteWhy = "it is not an absolute path";
const char* const c_controlByteWhy = "it holds a control byte";

// The first error of a fill that refuses what it was handed.
std::string RefusedForTools(const char* what, const std::string& shown, const char* why)
{
    return std::string(what) + " [" + shown + "] not given to the Oracle tools: " + why + ".";
}

// The tools' library path alone: "<rc>|<path>".
template <class Kind, class Agent>
std::string FilledLibraryPath(Agent& agent, const char* path, const std::string& home)
{
    return FilledFor<Kind>(agent, path, home).path;
}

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
            const int rc = Of::Fill(this->agent, env);
            out.Say(std::to_string(rc) + ListedPlaces(env) + "|" + EnvOrUnset("NLS_LANG"));
            return 0;
        });
        ASSERT_TRUE(result.Succeeded()) << result.output;
        const std::vector<std::string> fields = FieldsAtBars(result.output);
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

// A tool takes the home and TNS_ADMIN it is given each as one folder: SQL*Plus
// runs the home's sqlplus/admin/glogin.sql, and the TNS_ADMIN folder's
// tnsnames.ora and sqlnet.ora decide where a connect, and its password, go. A
// relative one is read below whatever folder the tool runs in, and one with a
// control byte names no folder anybody means: either fails the fill, raised,
// naming it shown, before anything reaches the lists or NLS_LANG the process.
// Any absolute folder is handed on as given; an empty TNS_ADMIN is none.
TYPED_TEST(EnvironmentTest, HomeAndTnsAdminThatAreNoAbsoluteFolderFailTheFill)
{
    using Of = EnvironmentOf<TypeParam>;
    const char* const c_homeWord = "Oracle home";
    const char* const c_tnsWord = "TNS_ADMIN";
    const char* const c_empty = "it is empty";
    const struct {
        const char* name;
        std::string home;
        std::string tnsAdmin;  // empty: none
        std::string failure;   // the first error; empty: filled
    } cases[] = {
        {"relative home", "u01/app/oracle/db", "/u01/tns",
         RefusedForTools(c_homeWord, "u01/app/oracle/db", c_notAbsoluteWhy)},
        {"home .", ".", "/u01/tns", RefusedForTools(c_homeWord, ".", c_notAbsoluteWhy)},
        {"home ./db", "./db", "", RefusedForTools(c_homeWord, "./db", c_notAbsoluteWhy)},
        {"empty home", "", "/u01/tns", RefusedForTools(c_homeWord, "", c_empty)},
        {"home with a line break", "/u01/db\n/tmp/theirs", "",
         RefusedForTools(c_homeWord, "/u01/db\\x0A/tmp/theirs", c_controlByteWhy)},
        {"home with an escape", "/u01/\x1b[2Jdb", "", RefusedForTools(c_homeWord, "/u01/\\x1B[2Jdb", c_controlByteWhy)},
        {"home ending in DEL", "/u01/db\x7f", "", RefusedForTools(c_homeWord, "/u01/db\\x7F", c_controlByteWhy)},
        {"relative TNS_ADMIN", "/u01/db", "network/admin",
         RefusedForTools(c_tnsWord, "network/admin", c_notAbsoluteWhy)},
        {"TNS_ADMIN .", "/u01/db", ".", RefusedForTools(c_tnsWord, ".", c_notAbsoluteWhy)},
        {"TNS_ADMIN with a line break", "/u01/db", "/u01/tns\n/tmp/theirs",
         RefusedForTools(c_tnsWord, "/u01/tns\\x0A/tmp/theirs", c_controlByteWhy)},
        {"TNS_ADMIN with a tab", "/u01/db", "/u01/tns\t",
         RefusedForTools(c_tnsWord, "/u01/tns\\x09", c_controlByteWhy)},
        {"both relative: the home is named", "db", "tns", RefusedForTools(c_homeWord, "db", c_notAbsoluteWhy)},
        {"absolute home and TNS_ADMIN", "/u01/app/oracle/db", "/u01/app/oracle/network/admin", ""},
        {"no TNS_ADMIN", "/u01/app/oracle/db", "", ""},
        {"blanks, a colon and bytes past ASCII: one folder each", "/u01/my db:2", "/u01/t\xc3\xa4ns admin", ""},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        Of::ForInstance(this->agent, this->event, c.tnsAdmin);
        // In a child: the variables set are the process's.
        const ChildResult result = RunInChild([&](ChildChannel& out) {
            unsetenv("NLS_LANG");
            EnvEntries env;
            const int rc = Of::Fill(this->agent, env, c.home);
            out.Say(std::to_string(rc) + "|" + this->agent.m_firstErr + "|" + EnvOrUnset("NLS_LANG") +
                    ListedPlaces(env));
            return 0;
        });
        ASSERT_TRUE(result.Succeeded()) << result.output;
        std::string nothing;
        for (int i = 0; i < EnvEntries::c_size; ++i)
            nothing += "|(null)=(null)";
        if (!c.failure.empty()) {
            EXPECT_EQ(result.output, "-1|" + c.failure + "|(unset)" + nothing);
            continue;
        }
        // Filled: "0", no first error, NLS_LANG, then each place of the lists.
        const std::vector<std::string> fields = FieldsAtBars(result.output);
        ASSERT_EQ(fields.size(), 3u + EnvEntries::c_size) << result.output;
        EXPECT_EQ(fields[0] + "|" + fields[1], "0|");
        EXPECT_NE(fields[2], "(unset)");
        EXPECT_EQ(fields[3 + OraToolEnvironment::eHome], "ORACLE_HOME=" + c.home);
        EXPECT_EQ(fields[3 + OraToolEnvironment::eTnsAdmin],
                  c.tnsAdmin.empty() ? "(null)=(null)" : "TNS_ADMIN=" + c.tnsAdmin);
    }
}

// Every variable the tools and the information library are given holds to
// its kind's rule, in either agent, whoever names it: a SID or Oracle OS user
// handed to the fill that is no plain name (the tools build file and folder
// names of it) fails the fill, raised and shown, before anything reaches the
// lists; a folder or a name the process was given that the tools would
// inherit (TNS_ADMIN when the instance names none, ORACLE_BASE, ORACLE_SID,
// ORACLE_UNQNAME, ORACLE_HOME) is removed when its rule refuses it, with a
// line, and kept when it holds.
TYPED_TEST(EnvironmentTest, EveryToolVariableHoldsToItsKindsRule)
{
    using Of = EnvironmentOf<TypeParam>;
    const char* const c_notPlain = "it is not a plain name";
    const auto removed = [](const char* name, const char* shown, const char* why) {
        return std::string(name) + " [" + shown + "] removed: " + why;
    };
    const struct {
        const char* name;
        std::string sid;
        std::string user;
        const char* given;  // a variable the process was given; null: none
        std::string givenValue;
        std::string failure;  // the first error; empty: filled
        std::string after;    // the given variable's value after the fill
        std::string line;     // the line on it; empty: none
    } cases[] = {
        {"SID with a slash", "or/cl", "oracle", nullptr, "", RefusedForTools("ORACLE_SID", "or/cl", c_notPlain), "",
         ""},
        {"SID ..", "..", "oracle", nullptr, "", RefusedForTools("ORACLE_SID", "..", c_notPlain), "", ""},
        {"SID .", ".", "oracle", nullptr, "", RefusedForTools("ORACLE_SID", ".", c_notPlain), "", ""},
        {"SID with a line break", "ORCL\n", "oracle", nullptr, "",
         RefusedForTools("ORACLE_SID", "ORCL\\x0A", c_controlByteWhy), "", ""},
        {"SID with a CR", "OR\rCL", "oracle", nullptr, "", RefusedForTools("ORACLE_SID", "OR\\x0DCL", c_controlByteWhy),
         "", ""},
        {"SID with a tab", "ORCL\t", "oracle", nullptr, "",
         RefusedForTools("ORACLE_SID", "ORCL\\x09", c_controlByteWhy), "", ""},
        {"SID with an escape", "\x1b[2JORCL", "oracle", nullptr, "",
         RefusedForTools("ORACLE_SID", "\\x1B[2JORCL", c_controlByteWhy), "", ""},
        {"SID ending in DEL", "ORCL\x7f", "oracle", nullptr, "",
         RefusedForTools("ORACLE_SID", "ORCL\\x7F", c_controlByteWhy), "", ""},
        {"user with a slash", "ORCL", "ora/cle", nullptr, "", RefusedForTools("ORACLE_USER", "ora/cle", c_notPlain), "",
         ""},
        {"user with a line break", "ORCL", "oracle\nroot", nullptr, "",
         RefusedForTools("ORACLE_USER", "oracle\\x0Aroot", c_controlByteWhy), "", ""},
        {"plain SID and user", "+ASM1", "oracle", nullptr, "", "", "", ""},
        {"no SID", "", "oracle", nullptr, "", "", "", ""},
        {"given relative TNS_ADMIN", "ORCL", "oracle", "TNS_ADMIN", "network/admin", "", "(unset)",
         removed("TNS_ADMIN", "network/admin", c_notAbsoluteWhy)},
        {"given TNS_ADMIN .", "ORCL", "oracle", "TNS_ADMIN", ".", "", "(unset)",
         removed("TNS_ADMIN", ".", c_notAbsoluteWhy)},
        {"given TNS_ADMIN with a tab", "ORCL", "oracle", "TNS_ADMIN", "/u01/tns\t", "", "(unset)",
         removed("TNS_ADMIN", "/u01/tns\\x09", c_controlByteWhy)},
        {"given absolute TNS_ADMIN", "ORCL", "oracle", "TNS_ADMIN", "/u01/instanceA/network/admin", "",
         "/u01/instanceA/network/admin", ""},
        {"given ORACLE_BASE .", "ORCL", "oracle", "ORACLE_BASE", ".", "", "(unset)",
         removed("ORACLE_BASE", ".", c_notAbsoluteWhy)},
        {"given ORACLE_SID with a slash", "ORCL", "oracle", "ORACLE_SID", "a/b", "", "(unset)",
         removed("ORACLE_SID", "a/b", c_notPlain)},
        {"given ORACLE_UNQNAME leading out", "ORCL", "oracle", "ORACLE_UNQNAME", "../../../tmp/x", "", "(unset)",
         removed("ORACLE_UNQNAME", "../../../tmp/x", c_notPlain)},
        {"given ORACLE_UNQNAME with a line break", "ORCL", "oracle", "ORACLE_UNQNAME", "ORCL\nA", "", "(unset)",
         removed("ORACLE_UNQNAME", "ORCL\\x0AA", c_controlByteWhy)},
        {"given plain ORACLE_UNQNAME", "ORCL", "oracle", "ORACLE_UNQNAME", "ORCL_A", "", "ORCL_A", ""},
        {"given relative ORACLE_HOME", "ORCL", "oracle", "ORACLE_HOME", "u01/relative/db", "",
         TypeParam::c_newer ? c_home : "(unset)", removed("ORACLE_HOME", "u01/relative/db", c_notAbsoluteWhy)},
    };
    const std::string tag = TypeParam::c_newer ? "OraAgentBase20::FillUnixEnv" : "OraAgentBase::FillUnixEnv";
    Of::ForInstance(this->agent, this->event);
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // In a child: the variables set are the process's.
        const ChildResult result = RunInChild([&](ChildChannel& out) {
            unsetenv("NLS_LANG");
            for (const char* name : {"TNS_ADMIN", "ORACLE_BASE", "ORACLE_SID", "ORACLE_UNQNAME", "ORACLE_HOME"})
                unsetenv(name);
            if (c.given)
                setenv(c.given, c.givenValue.c_str(), 1);
            EnvEntries env;
            const int rc = Of::FillGiven(this->agent, env, c.sid, c.user);
            std::string said = std::to_string(rc) + "|" + this->agent.m_firstErr + "|" + EnvOrUnset("NLS_LANG") + "|" +
                               (env.values[0] ? env.values[0] : "(null)") + "|" + (c.given ? EnvOrUnset(c.given) : "") +
                               "|";
            for (const sim::LogLine& line : sim::Simulation::Get().Logs())
                if (line.text.find("] removed: ") != std::string::npos)
                    said += line.kind + " " + line.tag + ": " + line.text + "\n";
            out.Say(said);
            return 0;
        });
        ASSERT_TRUE(result.Succeeded()) << result.output;
        if (!c.failure.empty()) {
            EXPECT_EQ(result.output, "-1|" + c.failure + "|(unset)|(null)||");
            continue;
        }
        const std::string line = c.line.empty() ? "" : "Debug " + tag + ": " + c.line + "\n";
        EXPECT_EQ(result.output.substr(0, 3), "0||") << result.output;
        EXPECT_EQ(result.output.substr(result.output.find(std::string("|") + c_home + "|") + 1),
                  std::string(c_home) + "|" + c.after + "|" + line);
    }
}

// SQL*Plus runs login.sql from the folders of SQLPATH, split at ":", and reads
// an empty or relative one below whatever folder it runs in. The product's
// folder, when it can stand there, is SQLPATH alone; when it cannot, the
// SQLPATH the agent was started with keeps only the folders that can (split
// and judged as the library path's are), and one that keeps none goes. A
// line says what was dropped.
TYPED_TEST(EnvironmentTest, SqlPathHoldsOnlyFoldersThatStandInIt)
{
    const char* const c_refusedBase = "/opt/t;/tmp/theirs";
    const std::string longFolder = "/opt/" + std::string(1100, 's');
    const std::string longGiven = ".:" + longFolder;
    const struct {
        const char* name;
        const char* given;  // null: unset
        const char* base;   // the product's home; null: the fixture's, which stands
        std::string sqlPath;
        std::string line;  // on what was dropped; empty: none
    } cases[] = {
        {"current folder, product's folder stands", ".:/opt/sql", nullptr, WithInstallDirAndHome("B/Tavcore"), ""},
        {"unset, product's folder stands", nullptr, nullptr, WithInstallDirAndHome("B/Tavcore"), ""},
        {"current folder", ".:/opt/sql", c_refusedBase, "/opt/sql", "SQLPATH [.:/opt/sql] kept as [/opt/sql]"},
        {"empty entry first", ":/opt/sql", c_refusedBase, "/opt/sql", "SQLPATH [:/opt/sql] kept as [/opt/sql]"},
        {"empty entry between", "/opt/a::/opt/b", c_refusedBase, "/opt/a:/opt/b",
         "SQLPATH [/opt/a::/opt/b] kept as [/opt/a:/opt/b]"},
        {"relative folder alone", "scripts", c_refusedBase, "(unset)",
         "SQLPATH [scripts] removed: it names no folder that can stand in it"},
        {"current folder alone", ".", c_refusedBase, "(unset)",
         "SQLPATH [.] removed: it names no folder that can stand in it"},
        {"semicolon", "/opt/a;b", c_refusedBase, "/opt/a", "SQLPATH [/opt/a;b] kept as [/opt/a]"},
        {"line break", "/opt/a\n/b:/opt/c", c_refusedBase, "/opt/c", "SQLPATH [/opt/a\\x0A/b:/opt/c] kept as [/opt/c]"},
        {"$ORIGIN", "/opt/$ORIGIN/sql:/opt/c", c_refusedBase, "/opt/c",
         "SQLPATH [/opt/$ORIGIN/sql:/opt/c] kept as [/opt/c]"},
        {"longer than the first read", longGiven.c_str(), c_refusedBase, longFolder,
         "SQLPATH [" + longGiven + "] kept as [" + longFolder + "]"},
        {"absolute folders only", "/opt/a:/opt/b", c_refusedBase, "/opt/a:/opt/b", ""},
        {"unset", nullptr, c_refusedBase, "(unset)", ""},
    };
    const std::string tag = TypeParam::c_newer ? "OraAgentBase20::FillUnixEnv" : "OraAgentBase::FillUnixEnv";
    EnvironmentOf<TypeParam>::ForInstance(this->agent, this->event);
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const FilledForTools filled = FilledFor<TypeParam>(this->agent, "/a", c_home, c.base, c.given);
        EXPECT_EQ(filled.path.substr(0, 2), "0|") << filled.path;
        EXPECT_EQ(filled.sqlPath, c.sqlPath);
        std::string lines;
        if (c.base)
            lines = "Error " + tag + ": SQLPATH not set to [" + c.base +
                    "/Tavcore]: it holds \";\", at which the loader splits a list of folders\n";
        if (!c.line.empty())
            lines += "Debug " + tag + ": " + c.line + "\n";
        EXPECT_EQ(filled.lines, lines);
    }
}

// Without the product's home there is no folder of its own for SQLPATH: the
// one the agent was started with keeps, as where the product's folder cannot
// stand, only the folders that can.
class SqlPathWithoutProductHomeTest : public AgentFixture {};

TEST_F(SqlPathWithoutProductHomeTest, GivenSqlPathKeepsOnlyFoldersThatStandInIt)
{
    const ChildResult result = RunInChild([&](ChildChannel& out) {
        // Longer than any room the product's home is read into.
        setenv("ORA_HOME_DIR", ("/" + std::string(4200, 'h')).c_str(), 1);
        setenv("SQLPATH", ".:/opt/sql", 1);
        OraToolEnvironment::SetSqlPath(event, "T");
        std::string said = EnvOrUnset("SQLPATH") + "\n";
        for (const sim::LogLine& line : sim::Simulation::Get().Logs())
            said += line.kind + " " + line.tag + ": " + line.text + "\n";
        out.Say(said);
        return 0;
    });
    ASSERT_TRUE(result.Succeeded()) << result.output;
    EXPECT_EQ(result.output, "/opt/sql\n"
                             "Error T: Unable to get Tavcore directory for setting SQLPATH\n"
                             "Debug T: SQLPATH [.:/opt/sql] kept as [/opt/sql]\n");
}

// Whatever LD_LIBRARY_PATH the agent was started with, the tools' path holds
// no empty entry (a leading, trailing or doubled ":"): the loader would read
// one as the tools' current folder, a folder another user may write to.
// Otherwise each agent keeps its own rule. "B" stands for the install
// directory and "H" for the home.
TYPED_TEST(EnvironmentTest, LibraryPathHoldsNoEmptyEntry)
{
    using Of = EnvironmentOf<TypeParam>;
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
        const std::string path = c.path ? WithInstallDirAndHome(c.path) : std::string();
        EXPECT_EQ(FilledLibraryPath<TypeParam>(this->agent, c.path ? path.c_str() : nullptr, c_home),
                  "0|" + WithInstallDirAndHome(TypeParam::c_newer ? c.newer : c.older));
    }
}

// Every entry of the tools' path is a folder the loader reads as written. It
// reads a relative entry from the tools' current folder, as it reads an empty
// one; it splits at ";" as at ":"; and it replaces $ORIGIN, $LIB and
// $PLATFORM (or ${ORIGIN}, ...) with folders of the program it loads for. An
// inherited entry is read as the loader read it for the agent: of "/opt/x;lib"
// the absolute "/opt/x" stays; one the loader would replace goes. A home that
// the tools take as one folder but the list would split or replace adds no
// entry, and a line says why (one that is no absolute folder fails the fill,
// below); a product home that is not one names neither its libraries nor
// SQLPATH, and a line says so.
TYPED_TEST(EnvironmentTest, LibraryPathHoldsOnlyFoldersTheLoaderReadsAsWritten)
{
    using Of = EnvironmentOf<TypeParam>;
    const char* const c_notUsed = "] not used for LD_LIBRARY_PATH: ";
    const char* const c_sqlPathNotSet = "SQLPATH not set to [";
    const char* const c_colon = "it holds \":\", which splits a list of folders";
    const char* const c_semicolon = "it holds \";\", at which the loader splits a list of folders";
    const char* const c_origin = "it holds $ORIGIN, which the loader replaces with the folder of the program it "
                                 "loads for";
    const char* const c_lib = "it holds $LIB, which the loader replaces with the name of its own library folder";
    const char* const c_platform = "it holds $PLATFORM, which the loader replaces with the name of the processor";
    struct Case {
        const char* name;
        const char* path;
        std::string home;
        const char* base;  // the product's home; null: the fixture's
        const char* newer;
        const char* older;
        std::string line;  // the line on the home, or on the product's home, as shown; empty: none
    } cases[] = {
        {"inherited .", ".", c_home, nullptr, "B:H/lib64:H/lib", "B:B64:H/lib64:H/lib", ""},
        {"inherited lib", "lib", c_home, nullptr, "B:H/lib64:H/lib", "B:B64:H/lib64:H/lib", ""},
        {"inherited ./x", "./x", c_home, nullptr, "B:H/lib64:H/lib", "B:B64:H/lib64:H/lib", ""},
        {"inherited ../x", "../x", c_home, nullptr, "B:H/lib64:H/lib", "B:B64:H/lib64:H/lib", ""},
        {"relative among absolute", "/a:.:lib:/b:./x:../x", c_home, nullptr, "B:H/lib64:H/lib:/a:/b",
         "/a:/b:B:B64:H/lib64:H/lib", ""},
        {"inherited entry with a newline", "/a:/b\n/c", c_home, nullptr, "B:H/lib64:H/lib:/a", "/a:B:B64:H/lib64:H/lib",
         ""},
        {"inherited entry with a semicolon", "/opt/x;lib", c_home, nullptr, "B:H/lib64:H/lib:/opt/x",
         "/opt/x:B:B64:H/lib64:H/lib", ""},
        {"inherited semicolons between folders", ";/a;;/b;", c_home, nullptr, "B:H/lib64:H/lib:/a:/b",
         "/a:/b:B:B64:H/lib64:H/lib", ""},
        {"inherited $ORIGIN", "/a:/$ORIGIN/../x:/b", c_home, nullptr, "B:H/lib64:H/lib:/a:/b",
         "/a:/b:B:B64:H/lib64:H/lib", ""},
        {"inherited ${ORIGIN}", "/a:/opt/${ORIGIN}", c_home, nullptr, "B:H/lib64:H/lib:/a", "/a:B:B64:H/lib64:H/lib",
         ""},
        {"inherited $LIB", "/opt/$LIB;/a", c_home, nullptr, "B:H/lib64:H/lib:/a", "/a:B:B64:H/lib64:H/lib", ""},
        {"inherited $PLATFORM", "/opt/$PLATFORM/x:/a", c_home, nullptr, "B:H/lib64:H/lib:/a", "/a:B:B64:H/lib64:H/lib",
         ""},
        {"inherited $ the loader leaves as written", "/opt/$ORIGIN_2:/opt/$x", c_home, nullptr,
         "B:H/lib64:H/lib:/opt/$ORIGIN_2:/opt/$x", "/opt/$ORIGIN_2:/opt/$x:B:B64:H/lib64:H/lib", ""},
        {"home with a colon", "/a", "/u01/db:/tmp/theirs", nullptr, "B:/a", "/a:B:B64",
         std::string("[/u01/db:/tmp/theirs") + c_notUsed + c_colon},
        {"home with a semicolon", "/a", "/u01/db;lib", nullptr, "B:/a", "/a:B:B64",
         std::string("[/u01/db;lib") + c_notUsed + c_semicolon},
        {"home with a semicolon before another folder", "/a", "/u01/db;/tmp/theirs", nullptr, "B:/a", "/a:B:B64",
         std::string("[/u01/db;/tmp/theirs") + c_notUsed + c_semicolon},
        {"home with $ORIGIN", "/a", "/$ORIGIN/../db", nullptr, "B:/a", "/a:B:B64",
         std::string("[/$ORIGIN/../db") + c_notUsed + c_origin},
        {"home with ${ORIGIN}", "/a", "/u01/${ORIGIN}", nullptr, "B:/a", "/a:B:B64",
         std::string("[/u01/${ORIGIN}") + c_notUsed + c_origin},
        {"home with $LIB", "/a", "/u01/$LIB/db", nullptr, "B:/a", "/a:B:B64",
         std::string("[/u01/$LIB/db") + c_notUsed + c_lib},
        {"home with $PLATFORM", "/a", "/u01/db/$PLATFORM", nullptr, "B:/a", "/a:B:B64",
         std::string("[/u01/db/$PLATFORM") + c_notUsed + c_platform},
        {"product home with a semicolon", "/a", c_home, "/opt/t;/tmp/theirs", "H/lib64:H/lib:/a", "/a:H/lib64:H/lib",
         std::string(c_sqlPathNotSet) + "/opt/t;/tmp/theirs/Tavcore]: " + c_semicolon},
        {"product home with a colon", "/a", c_home, "/opt/t:lib", "H/lib64:H/lib:/a", "/a:H/lib64:H/lib",
         std::string(c_sqlPathNotSet) + "/opt/t:lib/Tavcore]: " + c_colon},
        {"product home with ${ORIGIN}", "/a", c_home, "/opt/${ORIGIN}/t", "H/lib64:H/lib:/a", "/a:H/lib64:H/lib",
         std::string(c_sqlPathNotSet) + "/opt/${ORIGIN}/t/Tavcore]: " + c_origin},
        {"product home with a newline", "/a", c_home, "/opt/t\n/tmp/theirs", "H/lib64:H/lib:/a", "/a:H/lib64:H/lib",
         std::string(c_sqlPathNotSet) + "/opt/t\\x0A/tmp/theirs/Tavcore]: " + c_controlByteWhy},
    };
    const std::string tag = TypeParam::c_newer ? "OraAgentBase20::FillUnixEnv" : "OraAgentBase::FillUnixEnv";
    Of::ForInstance(this->agent, this->event);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const FilledForTools filled = FilledFor<TypeParam>(this->agent, c.path, c.home, c.base);
        EXPECT_EQ(filled.path, "0|" + WithInstallDirAndHome(TypeParam::c_newer ? c.newer : c.older));
        const std::string line = c.line.empty() ? "" : "Error " + tag + ": " + (c.base ? "" : "Oracle home ") + c.line;
        EXPECT_EQ(filled.lines, line.empty() ? "" : line + "\n");
        EXPECT_EQ(filled.sqlPath, c.base ? "(unset)" : WithInstallDirAndHome("B/Tavcore"));
    }
}

// What that means for a tool: started in a folder a local user owns, with
// copies of the library it needs planted wherever a relative entry, a home or
// an entry split at ":" or ";", or one the loader replaces $ORIGIN in (the
// tool's own folder, then out of it) would lead, it loads its own copy and
// nothing of that user's, run as the agent and as the Oracle user.
TYPED_TEST(EnvironmentTest, ToolStartedInAUsersFolderLoadsNothingFromThere)
{
    using Of = EnvironmentOf<TypeParam>;
    const std::string probe = ORA_LOADER_PROBE;
    const std::string mark = ORA_LOADER_MARK;
    const std::string markLeaf = mark.substr(mark.rfind('/'));
    const auto copy = [](const std::string& from, const std::string& to) {
        {
            std::ifstream in(from, std::ios::binary);
            std::ofstream out(to, std::ios::binary);
            out << in.rdbuf();
        }
        return ::chmod(to.c_str(), 0755) == 0;
    };
    // The tool and its own library, in a folder of root's.
    ASSERT_TRUE(TestOracleUser::LetThrough(this->TempDir()));
    const std::string tool = this->TempDir() + "/tool";
    ASSERT_EQ(::mkdir(tool.c_str(), 0755), 0);
    ASSERT_TRUE(copy(probe, tool + "/probe"));
    ASSERT_TRUE(copy(mark, tool + markLeaf));
    // The user's folders: the tool starts in work/.
    const std::string owned = this->TempDir() + "/owned";
    const std::string work = owned + "/work";
    for (const char* folder : {"", "/work", "/work/lib", "/work/x", "/x", "/theirs", "/theirs/lib64", "/theirs/lib"})
        ASSERT_TRUE(TestOracleUser::MakeFolder(owned + folder, 0755)) << folder;
    for (const char* planted : {"/work", "/work/lib", "/work/x", "/x", "/theirs/lib64", "/theirs/lib"}) {
        ASSERT_TRUE(copy(mark, owned + planted + markLeaf)) << planted;
        ASSERT_TRUE(TestOracleUser::Give(owned + planted + markLeaf, 0755)) << planted;
    }
    HostUser oracleUser;
    const bool asUser = TestOracleUser::Privileged() && HostUsers::ByName(TestOracleUser::Name(), oracleUser);
    const HostProcess::Limits limits{4096, 30};
    const std::vector<std::string> argv{"/usr/bin/env", "-C", work, tool + "/probe"};

    const struct {
        const char* name;
        const char* path;
        std::string home;
    } cases[] = {
        {"inherited relative entries", ".:lib:./x:../x", c_home},
        {"home with a colon", nullptr, "/nonexistent:" + owned + "/theirs"},
        {"home with a semicolon", nullptr, "/nonexistent;" + owned + "/theirs"},
        {"inherited entry with a semicolon", "/opt/x;lib", c_home},
        {"inherited $ORIGIN entry", "/$ORIGIN/../owned/x", c_home},
        {"home with ${ORIGIN}", nullptr, "/${ORIGIN}/../owned/theirs"},
    };
    Of::ForInstance(this->agent, this->event);
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const std::string filled = FilledLibraryPath<TypeParam>(this->agent, c.path, c.home);
        ASSERT_EQ(filled.substr(0, 2), "0|") << filled;
        const HostProcess::Variables variables{"LD_LIBRARY_PATH=" + filled.substr(2)};
        std::string output;
        std::string error;
        EXPECT_EQ(HostProcess::Run(argv, limits, output, error, false, variables), 0) << error;
        EXPECT_EQ(output, "loaded " + tool + markLeaf + "\n") << "as the agent, with " << filled;
        if (!asUser)
            continue;
        EXPECT_EQ(HostProcess::RunAsUser(argv, oracleUser, limits, output, error, variables), 0) << error;
        EXPECT_EQ(output, "loaded " + tool + markLeaf + "\n") << "as the Oracle user, with " << filled;
    }
}

}  // namespace
