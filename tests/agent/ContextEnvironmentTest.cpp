// The newer agent's environment for the Oracle tools, read from its context.
// What both agents share of it is in agentshared/EnvironmentTest.
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <climits>
#include <cstdlib>
#include <fstream>
#include <map>
#include <sstream>
#include <string>
#include <vector>

#include "agent/CustomEnvironment.h"
#include "agent/LibraryPath.h"
#include "agentshared/NlsSettings.h"
#include "appmgr/OracleInstance.h"
#include "common/OracleProp_t.h"
#include "common/TaskOptionIds.h"
#include "event/CLogWriterInterface.h"
#include "event/standin/SimLogWriter.h"
#include "host/HostUsers.h"
#include "jobmgr/EvRstTask.h"
#include "sim/CallNames.h"
#include "tests/agent/AgentTestSupport.h"
#include "tests/agentshared/EnvEntries.h"
#include "tests/support/ChildProcess.h"
#include "tests/support/ForgedText.h"
#include "tests/support/ReadAnswers.h"

namespace {

typedef OraBaseContext C;

// The log writer's most detailed level: every line is written.
const int c_everyDetail = 7;
const char* const c_section = "OracleAgent";
const char* const c_oracleUser = "nobody";
const char* const c_orabaseOutput = "/u01/app/base";
// An orabase that says who ran it, in a path of its own.
const char* const c_printsUser = "#!/bin/sh\necho \"/base/$(id -un)\"\n";
const char* const c_userBase = "/base/nobody";

// The entries are joined by one ":" each, whatever the process's path held,
// and each is an absolute folder: an empty or relative entry would make the
// tools search their current folder.
TEST(LibraryPathBuild, InstallDirFirstThenTheHome)
{
    struct Case {
        const char* name;
        const char* path;
        const char* home;
        const char* expected;
    } cases[] = {
        {"moved and cleaned", "/usr/lib:/u01/db/lib:/opt/p:", "/u01/db", "/opt/p:/u01/db/lib64:/u01/db/lib:/usr/lib"},
        {"empty path", "", "/u01/db", "/opt/p:/u01/db/lib64:/u01/db/lib"},
        {"home already after the install dir", "/opt/p:/u01/db/lib:/usr/lib", "/u01/db", "/opt/p:/u01/db/lib:/usr/lib"},
        {"home after the install dir, then a trailing colon", "/opt/p:/u01/db/lib:", "/u01/db", "/opt/p:/u01/db/lib"},
        {"last entry without colon", "/usr/lib:/u01/db/lib", "/u01/db", "/opt/p:/u01/db/lib64:/u01/db/lib:/usr/lib"},
        {"every home entry goes", "/x:/u01/db/lib:/u01/db/lib64", "/u01/db", "/opt/p:/u01/db/lib64:/u01/db/lib:/x"},
        {"other directory with the home as prefix stays", "/u01/dbx/lib:/u01/db2", "/u01/db",
         "/opt/p:/u01/db/lib64:/u01/db/lib:/u01/dbx/lib:/u01/db2"},
        {"install dir as part of another entry", "/x/opt/p:", "/u01/db", "/opt/p:/u01/db/lib64:/u01/db/lib:/x/opt/p"},
        {"install dir as the last entry", "/x:/opt/p", "/u01/db", "/opt/p:/u01/db/lib64:/u01/db/lib:/x"},
        {"empty entries dropped", "::/x:::/y::", "/u01/db", "/opt/p:/u01/db/lib64:/u01/db/lib:/x:/y"},
        {"empty home adds nothing", "/a:/b", "", "/opt/p:/a:/b"},
        {"home with a colon adds nothing", "/a", ":/u01/db", "/opt/p:/a"},
        {"home with a colon removes nothing", "/u01/db/lib:/a", "/u01/db:/a", "/opt/p:/u01/db/lib:/a"},
        {"relative entries dropped", ".:lib:/x:./y:../z", "/u01/db", "/opt/p:/u01/db/lib64:/u01/db/lib:/x"},
        // The loader splits at ";" too: an entry it reads is moved or removed
        // as any other.
        {"install dir after a semicolon", "/x;/opt/p", "/u01/db", "/opt/p:/u01/db/lib64:/u01/db/lib:/x"},
        {"home entry after a semicolon goes", "/x;/u01/db/lib", "/u01/db", "/opt/p:/u01/db/lib64:/u01/db/lib:/x"},
        {"home after the install dir, split at a semicolon", "/opt/p;/u01/db/lib;/x", "/u01/db",
         "/opt/p:/u01/db/lib:/x"},
        {"home with a semicolon removes nothing", "/u01/db/lib:/a", "/u01/db;/a", "/opt/p:/u01/db/lib:/a"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(LibraryPath::Build(c.path, "/opt/p", c.home), c.expected);
    }
}

class ContextEnvironmentTest : public AgentFixture {
protected:
    void SetUp() override
    {
        AgentFixture::SetUp();
        // The Oracle user must reach the fake home.
        ::chmod(TempDir().c_str(), 0755);
        m_oracleHome = TempDir() + "/oracle";
        ::mkdir(m_oracleHome.c_str(), 0755);
        ::mkdir((m_oracleHome + "/bin").c_str(), 0755);
        ::mkdir(m_home.c_str(), 0755);
        GiveContext(agent, C::eJmBackup | C::eJmDataPhase);
        Ctx(agent).SetRegSectionName(c_section);
        Ctx(agent).AllocateOracleProp();
        OracleProp_t& prop = *Ctx(agent).GetOracleProp();
        prop.m_sid = "ORCL";
        prop.m_oracleHome = m_oracleHome;
        prop.m_oraOSUser = c_oracleUser;
    }
    void WriteOrabase(const std::string& script)
    {
        const std::string path = m_oracleHome + "/bin/orabase";
        std::ofstream(path) << script;
        ::chmod(path.c_str(), 0755);
    }
    void Set(const char* name, const char* value) { RegistryStore::Write(c_section, name, value); }

    // Runs `body` in a child (the customised variables are loaded once per
    // process) and answers the NAME=VALUE lines it says.
    std::map<std::string, std::string> InChild(const std::function<void(std::ostringstream&)>& body)
    {
        const ChildResult result = RunInChild([&](ChildChannel& out) {
            std::ostringstream said;
            body(said);
            out.Say(said.str());
            return 0;
        });
        EXPECT_TRUE(result.Succeeded()) << result.output;
        std::map<std::string, std::string> values;
        std::istringstream in(result.output);
        for (std::string line; std::getline(in, line);) {
            const size_t equals = line.find('=');
            if (equals != std::string::npos)
                values[line.substr(0, equals)] = line.substr(equals + 1);
        }
        return values;
    }
    static void SayEnv(std::ostringstream& said, const char* name)
    {
        said << "env." << name << '=' << EnvOrUnset(name) << '\n';
    }

    TestAgent agent;
    std::string m_oracleHome;
};

TEST_F(ContextEnvironmentTest, FillUnixEnvForInstances)
{
    struct Case {
        const char* name;
        std::map<std::string, std::string> registry;
        const char* tnsAdmin;
        std::map<std::string, std::string> expected;
    } cases[] = {
        {"defaults, ORACLE_BASE from orabase",
         {},
         "",
         {{"NLS_LANG", "American_America.US7ASCII"},
          {"env.NLS_DATE_FORMAT", "Mon DD YYYY HH24:MI:SS"},
          {"env.ORACLE_BASE", c_orabaseOutput},
          {"entry5", "(none)"},
          {"env.http_proxy", "(unset)"}}},
        {"per-SID NLS and TNS_ADMIN",
         {{"ORCL_NLS_LANG", "GERMAN_GERMANY.UTF8"}, {"NLS_LANG", "FRENCH_FRANCE.UTF8"}, {"NLS_DATE_FORMAT", "YYYY"}},
         "/u01/tns",
         {{"NLS_LANG", "GERMAN_GERMANY.UTF8"},
          {"env.NLS_LANG", "GERMAN_GERMANY.UTF8"},
          {"env.NLS_DATE_FORMAT", "YYYY"},
          {"entry5", "TNS_ADMIN=/u01/tns"}}},
        {"customised ORACLE_BASE stops orabase",
         {{"NLS_LANG", "FRENCH_FRANCE.UTF8"}, {"CUSTOMIZED_ENV", "ORACLE_BASE=/custom/base, FOO = bar ,oracle_base=x"}},
         "",
         {{"NLS_LANG", "FRENCH_FRANCE.UTF8"},
          {"env.ORACLE_BASE", "/custom/base"},
          {"env.FOO", "bar"},
          {"env.oracle_base", "x"},
          {"orabase run", "no"}}},
        {"instance list hides the general one",
         {{"ORCL_CUSTOMIZED_ENV", "A=1,A=2,=x,E=,F"}, {"CUSTOMIZED_ENV", "B=2"}},
         "",
         {{"env.A", "2"}, {"env.B", "(unset)"}, {"env.ORACLE_BASE", c_orabaseOutput}}},
        // Cut at the NUL, the first would set A, the second FOO to "x".
        {"an entry holding a NUL sets nothing",
         {{"CUSTOMIZED_ENV", std::string("A\0B=1,FOO=x\0y,B=2", 17)}},
         "",
         {{"env.A", "(unset)"}, {"env.FOO", "(unset)"}, {"env.B", "2"}}},
    };
    WriteOrabase(std::string("#!/bin/sh\necho ") + c_orabaseOutput + "\n");
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        for (const char* name :
             {"ORCL_NLS_LANG", "NLS_LANG", "NLS_DATE_FORMAT", "CUSTOMIZED_ENV", "ORCL_CUSTOMIZED_ENV"})
            RegistryStore::Delete(c_section, name);
        for (const auto& value : c.registry)
            RegistryStore::Write(c_section, value.first, value.second);
        Ctx(agent).GetOracleProp()->m_tnsAdmin = c.tnsAdmin;
        const auto said = InChild([&](std::ostringstream& out) {
            setenv("http_proxy", "http://proxy:8080", 1);
            EnvEntries env;
            out << "rc=" << agent.FillUnixEnv(env.names, env.values, nullptr, nullptr, nullptr) << '\n';
            for (int i = 0; i < EnvEntries::c_size && env.names[i]; ++i)
                out << env.names[i] << '=' << (env.values[i] ? env.values[i] : "(null)") << '\n';
            out << "entry5=" << (env.names[5] ? std::string(env.names[5]) + "=" + env.values[5] : "(none)") << '\n';
            out << "orabase run=" << (Sim().HasLog("Setting ORACLE_BASE") ? "yes" : "no") << '\n';
            for (const char* name : {"NLS_LANG", "NLS_DATE_FORMAT", "ORACLE_BASE", "FOO", "oracle_base", "A", "B",
                                     "http_proxy", "SQLPATH"})
                SayEnv(out, name);
        });
        EXPECT_EQ(said.at("rc"), "0");
        EXPECT_EQ(said.at("ORACLE_HOME"), m_oracleHome);
        EXPECT_EQ(said.at("ORACLE_SID"), "ORCL");
        EXPECT_EQ(said.at("ORACLE_USER"), c_oracleUser);
        EXPECT_EQ(said.at("LD_LIBRARY_PATH").rfind(m_home + ":" + m_oracleHome + "/lib64:", 0), 0u);
        EXPECT_EQ(said.at("env.SQLPATH"), m_home + "/Tavcore");
        for (const auto& expected : c.expected)
            EXPECT_EQ(said.at(expected.first), expected.second) << expected.first;
    }
}

// What the home's orabase gets, seen from inside it: through the agent, the
// customised variables the configuration sets for the Oracle tools, and for
// the loader only the home's lib64 and lib folders, never the agent's own
// path (whose empty entry would search the utility's working folder) nor any
// other LD_ variable. A process that is not privileged runs it as itself,
// with its own variables, and the same library path. (Whether a customised
// variable reaches it as the Oracle user depends on the agent keeping it for
// the user's programs.)
TEST_F(ContextEnvironmentTest, OrabaseSeesTheCustomisedVariablesAndOnlyTheHomesLibraries)
{
    const struct {
        const char* name;
        bool dropPrivilege;
    } cases[] = {{"as the Oracle user", false}, {"unprivileged", true}};
    const std::string report = TempDir() + "/orabase-env";
    WriteOrabase("#!/bin/sh\nenv > " + report + "\necho " + c_orabaseOutput + "\n");
    Set("CUSTOMIZED_ENV", "ORA_TOOL_TRACE=on");
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        std::ofstream(report).flush();
        ASSERT_EQ(::chmod(report.c_str(), 0666), 0);
        const auto said = InChild([&](std::ostringstream& out) {
            CustomEnvironment::Reset();
            setenv("LD_LIBRARY_PATH", (TempDir() + ":").c_str(), 1);
            setenv("LD_BIND_NOW", "1", 1);
            HostUser nobody;
            if (c.dropPrivilege &&
                (!HostUsers::ByName(c_oracleUser, nobody) || ::setgid(nobody.gid) != 0 || ::setuid(nobody.uid) != 0))
                return;
            EnvEntries env;
            out << "rc=" << agent.FillUnixEnv(env.names, env.values, nullptr, nullptr, nullptr) << '\n';
            SayEnv(out, "ORACLE_BASE");
        });
        EXPECT_EQ(said.at("rc"), "0");
        EXPECT_EQ(said.at("env.ORACLE_BASE"), c_orabaseOutput);
        std::map<std::string, std::string> seen;
        std::ifstream in(report);
        for (std::string line; std::getline(in, line);)
            if (line.find('=') != std::string::npos)
                seen[line.substr(0, line.find('='))] = line.substr(line.find('=') + 1);
        // The test's configuration is root's: only the privileged agent reads it.
        if (!c.dropPrivilege) {
            EXPECT_EQ(seen["ORA_TOOL_TRACE"], "on");
        }
        EXPECT_EQ(seen["LD_LIBRARY_PATH"], m_oracleHome + "/lib64:" + m_oracleHome + "/lib");
        for (const auto& variable : seen) {
            const bool otherLoaderVariable = variable.first != "LD_LIBRARY_PATH" && variable.first.rfind("LD_", 0) == 0;
            EXPECT_FALSE(otherLoaderVariable && !c.dropPrivilege) << variable.first << " reached the user's program";
        }
    }
}

TEST_F(ContextEnvironmentTest, SecondFillDoesNotRunOrabaseAgain)
{
    WriteOrabase(std::string("#!/bin/sh\necho ") + c_orabaseOutput + "\n");
    const auto said = InChild([&](std::ostringstream& out) {
        EnvEntries env;
        agent.FillUnixEnv(env.names, env.values, nullptr, nullptr, nullptr);
        env.Free();
        WriteOrabase("#!/bin/sh\necho /changed\n");
        agent.FillUnixEnv(env.names, env.values, "ORCL", m_oracleHome.c_str(), c_oracleUser);
        SayEnv(out, "ORACLE_BASE");
        out << "context=" << Ctx(agent).GetOraBaseEnv() << '\n';
    });
    EXPECT_EQ(said.at("env.ORACLE_BASE"), c_orabaseOutput);
    EXPECT_EQ(said.at("context"), c_orabaseOutput);
}

TEST_F(ContextEnvironmentTest, OrabaseRuns)
{
    // clang-format off
    struct Case {
        const char* name;
        const char* script;  // null: no utility
        const char* user;
        bool dropPrivilege;
        const char* expected;
        bool missingLine;  // "[path] utility does not exist errno [2]"
        bool failedLine;   // "Failed to execute [path] ..."
    } cases[] = {
        {"as the Oracle user", c_printsUser, c_oracleUser, false, c_userBase, false, false},
        {"trimmed", "#!/bin/sh\nprintf ' \\t/u01/b\\r\\n'\n", c_oracleUser, false, "/u01/b", false, false},
        {"root refused", "#!/bin/sh\necho /u01/b\n", "root", false, "", false, true},
        {"unknown user refused", "#!/bin/sh\necho /u01/b\n", "no-such-user-x", false, "", false, true},
        {"option as user refused", "#!/bin/sh\necho /u01/b\n", "-c", false, "", false, true},
        {"failed run is not cached", "#!/bin/sh\necho /u01/b\nexit 3\n", c_oracleUser, false, "", false, true},
        {"missing utility", nullptr, c_oracleUser, false, "", true, false},
        {"unprivileged runs it directly", c_printsUser, "root", true, c_userBase, false, false},
    };
    // clang-format on
    const std::string utility = m_oracleHome + "/bin/orabase";
    const std::string missingLine = "[" + utility + "] utility does not exist errno [" + std::to_string(ENOENT) + "]";
    const std::string failedLine = "Failed to execute [" + utility + "] retCode [";
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        ::unlink((m_oracleHome + "/bin/orabase").c_str());
        if (c.script)
            WriteOrabase(c.script);
        const auto said = InChild([&](std::ostringstream& out) {
            HostUser nobody;
            if (c.dropPrivilege &&
                (!HostUsers::ByName(c_oracleUser, nobody) || ::setgid(nobody.gid) != 0 || ::setuid(nobody.uid) != 0))
                return;
            std::string base = "stale";
            agent.SetOracleBaseEnv(m_oracleHome.c_str(), base, c.user);
            out << "base=" << base << '\n';
            out << "missingLine=" << Sim().HasLog(missingLine) << '\n';
            out << "failedLine=" << Sim().HasLog(failedLine) << '\n';
            out << "noBaseLine=" << Sim().HasLog("Failed to get ORACLE_BASE environment") << '\n';
            SayEnv(out, "ORACLE_HOME");
        });
        EXPECT_EQ(said.at("base"), c.expected);
        EXPECT_EQ(said.at("missingLine"), c.missingLine ? "1" : "0");
        EXPECT_EQ(said.at("failedLine"), c.failedLine ? "1" : "0");
        EXPECT_EQ(said.at("noBaseLine"), *c.expected ? "0" : "1");
        EXPECT_EQ(said.at("env.ORACLE_HOME"), m_oracleHome);
    }
}

// What the utility writes to its standard error reaches the log only in its
// shown form, whether the run fails or not.
TEST_F(ContextEnvironmentTest, OrabaseErrorOutputIsLoggedShown)
{
    const struct {
        const char* name;
        const char* script;
        const char* expected;
    } cases[] = {
        {"failed run", "#!/bin/sh\nprintf 'bad\\n2026 INFO forged\\033[2J' >&2\nexit 3\n", ""},
        {"successful run", "#!/bin/sh\nprintf 'bad\\n2026 INFO forged\\033[2J' >&2\necho /u01/b\n", "/u01/b"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        WriteOrabase(c.script);
        const auto said = InChild([&](std::ostringstream& out) {
            auto* writer = dynamic_cast<SimLogWriter*>(g_ptrLogWriter.get());
            if (writer)
                writer->SetLogLevel(c_everyDetail);
            std::string base;
            agent.SetOracleBaseEnv(m_oracleHome.c_str(), base, c_oracleUser);
            out << "base=" << base << '\n';
            // The failed run's line and the successful run's one.
            out << "shown="
                << (Sim().HasLog(std::string("error [bad") + forged::c_shown + "]") ||
                    Sim().HasLog(std::string("error[bad") + forged::c_shown + "]"))
                << '\n';
            out << "raw=" << Sim().HasLog(forged::c_text) << '\n';
        });
        EXPECT_EQ(said.at("base"), c.expected);
        EXPECT_EQ(said.at("shown"), "1");
        EXPECT_EQ(said.at("raw"), "0");
    }
}

// The home's orabase is the Oracle user's program: its output becomes
// ORACLE_BASE only as one absolute path without a control byte (the blanks
// and line ends around it aside); anything else leaves ORACLE_BASE as it was,
// with a line naming what was refused, shown.
TEST_F(ContextEnvironmentTest, OrabaseOutputIsTakenOnlyAsOneAbsolutePath)
{
    const std::string longest = "/" + std::string(PATH_MAX - 2, 'b');
    const struct {
        const char* name;
        std::string output;
        std::string expected;  // empty: refused
        const char* shown;     // the refused output as the line shows it
    } cases[] = {
        {"absolute", "/u01/app/base\n", "/u01/app/base", ""},
        {"blanks inside and bytes past ASCII", " /u01/my base/b\xc3\xa4se\r\n", "/u01/my base/b\xc3\xa4se", ""},
        {"longest path", longest + "\n", longest, ""},
        {"relative", "u01/app/base\n", "", "[u01/app/base\\x0A]"},
        {"dot first", "./base\n", "", "[./base\\x0A]"},
        {"two lines", "/u01/a\n/u01/b\n", "", "[/u01/a\\x0A/u01/b\\x0A]"},
        {"escape sequence", "/u01/\x1b[2Jbase\n", "", "[/u01/\\x1B[2Jbase\\x0A]"},
        {"NUL", std::string("/u01/a\0/b\n", 10), "", "[/u01/a\\x00/b\\x0A]"},
        {"tab inside", "/u01/a\tb\n", "", "[/u01/a\\x09b\\x0A]"},
        {"DEL", "/u01/a\x7f\n", "", "[/u01/a\\x7F\\x0A]"},
        {"blanks only", " \t\r\n", "", "[ \\x09\\x0D\\x0A]"},
        {"one byte too long", longest + "b\n", "", "[/bbbb"},
    };
    const std::string printed = TempDir() + "/orabase-output";
    WriteOrabase("#!/bin/sh\ncat " + printed + "\n");
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        std::ofstream(printed, std::ios::binary | std::ios::trunc) << c.output;
        ASSERT_EQ(::chmod(printed.c_str(), 0644), 0);
        const auto said = InChild([&](std::ostringstream& out) {
            setenv("ORACLE_BASE", "/before", 1);
            std::string base = "stale";
            agent.SetOracleBaseEnv(m_oracleHome.c_str(), base, c_oracleUser);
            out << "base=" << base << '\n';
            SayEnv(out, "ORACLE_BASE");
            const std::string refused = "Refused the output " + std::string(c.shown);
            out << "refusedLine=" << (*c.shown && Sim().HasLog(refused)) << '\n';
            out << "anyRefusedLine=" << Sim().HasLog("Refused the output") << '\n';
        });
        EXPECT_EQ(said.at("base"), c.expected);
        EXPECT_EQ(said.at("env.ORACLE_BASE"), c.expected.empty() ? "/before" : c.expected);
        EXPECT_EQ(said.at("refusedLine"), *c.shown ? "1" : "0");
        EXPECT_EQ(said.at("anyRefusedLine"), c.expected.empty() ? "1" : "0");
    }
}

// A home that gives the utility none of its library folders (the loader would
// not read it as that one folder) leaves an error line saying so and why, the
// home shown; the utility runs all the same.
TEST_F(ContextEnvironmentTest, OrabaseWithoutTheHomesLibrariesIsSaid)
{
    const std::string split = TempDir() + "/db;lib";
    const std::string replaced = TempDir() + "/db/$ORIGIN";
    const struct {
        const char* name;
        std::string home;
        std::string line;  // empty: none
    } cases[] = {
        {"one folder", m_oracleHome, ""},
        {"holding a semicolon", split,
         "Oracle home [" + split + "] not used for LD_LIBRARY_PATH of [" + split +
             "/bin/orabase]: it holds \";\", at which the loader splits a list of folders"},
        {"holding $ORIGIN", replaced,
         "Oracle home [" + replaced + "] not used for LD_LIBRARY_PATH of [" + replaced +
             "/bin/orabase]: it holds $ORIGIN, which the loader replaces with the folder of the program it loads for"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        m_oracleHome = c.home;
        for (const std::string& folder : {TempDir() + "/db", c.home, c.home + "/bin"})
            ::mkdir(folder.c_str(), 0755);
        WriteOrabase(std::string("#!/bin/sh\necho ") + c_orabaseOutput + "\n");
        const auto said = InChild([&](std::ostringstream& out) {
            std::string base;
            agent.SetOracleBaseEnv(c.home.c_str(), base, c_oracleUser);
            out << "base=" << base << '\n';
            std::string lines;
            // Each without the source line the writer adds.
            for (const sim::LogLine& line : Sim().Logs())
                if (line.text.find("LD_LIBRARY_PATH") != std::string::npos)
                    lines += line.kind + " " + std::to_string(line.level) + " " + line.tag + ": " +
                             line.text.substr(0, line.text.rfind(" (line ")) + "|";
            out << "lines=" << lines << '\n';
        });
        EXPECT_EQ(said.at("base"), c_orabaseOutput);
        EXPECT_EQ(said.at("lines"),
                  c.line.empty() ? "" : "Writer -1 OraAgentBase20::SetOracleBaseEnv: " + c.line + "|");
    }
}

// The utility and the tools take ORACLE_HOME from the process: a home that
// is no absolute folder is not set there and runs no utility. Where the
// utility names no ORACLE_BASE, the one the process was given stays only as
// one absolute folder.
TEST_F(ContextEnvironmentTest, HomeThatIsNoAbsoluteFolderIsNotSetAndGivenBaseIsJudged)
{
    WriteOrabase("#!/bin/sh\necho /u01/b\n");
    const std::string control = TempDir() + "/db\nx";
    const std::string shownControl = TempDir() + "/db\\x0Ax";
    const struct {
        const char* name;
        std::string home;
        const char* givenBase;
        const char* base;  // the ORACLE_BASE found
        const char* env;   // the process's ORACLE_BASE after
        std::string line;  // the line on the home or the given base; empty: none
    } cases[] = {
        {"relative home", "oracle", "/before", "", "/before",
         "ORACLE_HOME [oracle] not set for the Oracle tools: it is not an absolute path"},
        {"home .", ".", "/before", "", "/before",
         "ORACLE_HOME [.] not set for the Oracle tools: it is not an absolute path"},
        {"home holding a newline", control, "/before", "", "/before",
         "ORACLE_HOME [" + shownControl + "] not set for the Oracle tools: it holds a control byte"},
        {"relative home, given base .", "oracle", ".", "", "(unset)",
         "ORACLE_BASE [.] removed: it is not an absolute path"},
        {"no utility, given base relative", "/nonexistent/db", "u01/base", "", "(unset)",
         "ORACLE_BASE [u01/base] removed: it is not an absolute path"},
        {"no utility, given base with a tab", "/nonexistent/db", "/u01/base\t", "", "(unset)",
         "ORACLE_BASE [/u01/base\\x09] removed: it holds a control byte"},
        {"found", m_oracleHome, ".", "/u01/b", "/u01/b", ""},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const auto said = InChild([&](std::ostringstream& out) {
            if (::chdir(TempDir().c_str()) != 0)
                return;
            unsetenv("ORACLE_HOME");
            setenv("ORACLE_BASE", c.givenBase, 1);
            std::string base;
            agent.SetOracleBaseEnv(c.home.c_str(), base, c_oracleUser);
            out << "base=" << base << '\n';
            SayEnv(out, "ORACLE_HOME");
            SayEnv(out, "ORACLE_BASE");
            out << "line=" << (c.line.empty() || Sim().HasLog(c.line)) << '\n';
            out << "anyLine=" << (Sim().HasLog("not set for the Oracle tools") || Sim().HasLog("] removed: ")) << '\n';
        });
        EXPECT_EQ(said.at("base"), c.base);
        // A refused home's line names ORACLE_HOME.
        const bool refusedHome = c.line.compare(0, 12, "ORACLE_HOME ") == 0 || c.home[0] != '/';
        EXPECT_EQ(said.at("env.ORACLE_HOME"), refusedHome ? "(unset)" : c.home);
        EXPECT_EQ(said.at("env.ORACLE_BASE"), c.env);
        EXPECT_EQ(said.at("line"), "1");
        EXPECT_EQ(said.at("anyLine"), c.line.empty() ? "0" : "1");
    }
}

TEST_F(ContextEnvironmentTest, BrowseSidAndUniqueName)
{
    EXPECT_EQ(agent.GetBrowseConnectSID(), "ORCL");
    Ctx(agent).GetOracleProp()->m_uniqueDbName = "ORCL_A";
    struct Case {
        const char* name;
        bool wallet;
        const char* uniqueName;
        const char* expected;
    } cases[] = {
        {"wallet", true, "ORCL_A", "ORCL_A"},
        {"no wallet", false, "ORCL_A", "(unset)"},
        {"wallet without a name", true, "", "(unset)"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        unsetenv("ORACLE_UNQNAME");
        Ctx(agent).SetWalletAuthentication(c.wallet);
        Ctx(agent).GetOracleProp()->m_uniqueDbName = c.uniqueName;
        agent.SetDBUniqueNameEnv();
        const char* value = std::getenv("ORACLE_UNQNAME");
        EXPECT_STREQ(value ? value : "(unset)", c.expected);
    }
    unsetenv("ORACLE_UNQNAME");
}

// The tools build the wallet's and the admin folders' names of
// ORACLE_UNQNAME: a unique name that is no plain name fails the environment,
// raised and shown, and is not set; a customised variable of the tools holds
// to its kind's rule as the server's values do (a folder or a name refused is
// not set, nor taken as the ORACLE_BASE found; a list keeps the folders that
// can stand in it), and any other customised variable is set as given.
TEST_F(ContextEnvironmentTest, UniqueNameAndCustomisedToolVariablesHoldToTheirKind)
{
    WriteOrabase(std::string("#!/bin/sh\necho ") + c_orabaseOutput + "\n");
    const auto refused = [](const char* value, const char* why) {
        return std::string("ORACLE_UNQNAME [") + value + "] not given to the Oracle tools: " + why + ".";
    };
    const char* const c_notPlain = "it is not a plain name";
    const struct {
        const char* name;
        std::string uniqueName;
        std::string customised;                                // CUSTOMIZED_ENV
        std::string failure;                                   // the first error; empty: filled
        std::vector<std::pair<const char*, std::string>> env;  // the process's after
    } cases[] = {
        {"unique name leading out",
         "../../../tmp/x",
         "",
         refused("../../../tmp/x", c_notPlain),
         {{"ORACLE_UNQNAME", "(unset)"}}},
        {"unique name with a slash", "ORCL/A", "", refused("ORCL/A", c_notPlain), {{"ORACLE_UNQNAME", "(unset)"}}},
        {"unique name ..", "..", "", refused("..", c_notPlain), {{"ORACLE_UNQNAME", "(unset)"}}},
        {"unique name with a line break",
         "ORCL\nA",
         "",
         refused("ORCL\\x0AA", "it holds a control byte"),
         {{"ORACLE_UNQNAME", "(unset)"}}},
        {"unique name with a CR",
         "ORCL\r",
         "",
         refused("ORCL\\x0D", "it holds a control byte"),
         {{"ORACLE_UNQNAME", "(unset)"}}},
        {"plain unique name", "ORCL_A$1#", "", "", {{"ORACLE_UNQNAME", "ORCL_A$1#"}}},
        {"customised folders and names refused",
         "ORCL_A",
         "TNS_ADMIN=network/admin,ORACLE_BASE=.,ORACLE_SID=a/b,ORACLE_UNQNAME=..,ORACLE_HOME=db,OWN=.",
         "",
         {{"TNS_ADMIN", "(unset)"},
          {"ORACLE_BASE", c_orabaseOutput},
          {"ORACLE_SID", "(unset)"},
          {"ORACLE_UNQNAME", "ORCL_A"},
          {"ORACLE_HOME", "(home)"},
          {"OWN", "."}}},
        {"customised lists keep their folders",
         "ORCL_A",
         "SQLPATH=.:/opt/sql,LD_LIBRARY_PATH=lib;/opt/lib",
         "",
         {{"SQLPATH", "/opt/sql"}, {"LD_LIBRARY_PATH", "/opt/lib"}}},
        {"customised values that hold",
         "ORCL_A",
         "TNS_ADMIN=/u01/tns,ORACLE_BASE=/u01/own,ORACLE_SID=ORCL2",
         "",
         {{"TNS_ADMIN", "/u01/tns"}, {"ORACLE_BASE", "/u01/own"}, {"ORACLE_SID", "ORCL2"}}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        Set("CUSTOMIZED_ENV", c.customised.c_str());
        Ctx(agent).SetWalletAuthentication(true);
        Ctx(agent).GetOracleProp()->m_uniqueDbName = c.uniqueName;
        Ctx(agent).SetOraBaseEnv("");
        const auto said = InChild([&](std::ostringstream& out) {
            for (const auto& variable : c.env)
                unsetenv(variable.first);
            EnvEntries env;
            out << "rc=" << agent.FillUnixEnv(env.names, env.values, nullptr, nullptr, nullptr) << '\n';
            out << "first=" << agent.m_firstErr << '\n';
            for (const auto& variable : c.env)
                SayEnv(out, variable.first);
        });
        EXPECT_EQ(said.at("rc"), c.failure.empty() ? "0" : "-1");
        EXPECT_EQ(said.at("first"), c.failure);
        for (const auto& variable : c.env)
            EXPECT_EQ(said.at(std::string("env.") + variable.first),
                      variable.second == "(home)" ? m_oracleHome : variable.second)
                << variable.first;
    }
}

// What the environment is made of that cannot be read fails it: a stand-in
// would connect to the duplicate's target instead of the job's database, or
// open the wallet for no database.
TEST_F(ContextEnvironmentTest, ReadsFailedFailTheEnvironmentNotSetDoNot)
{
    WriteOrabase(std::string("#!/bin/sh\necho ") + c_orabaseOutput + "\n");
    const auto duplicate = [&] {
        TestContext* dup = new TestContext();
        dup->SetEvent(&event);
        dup->AllocateContextPrivate();
        dup->SetJobId(c_jobId);
        dup->SetAppType(KY_APPTYPE_ORACLE);
        dup->SetJobMode(C::eJmRestore);
        dup->SetRegSectionName(c_section);
        dup->AllocateOracleProp();
        OracleProp_t& prop = *dup->GetOracleProp();
        prop.m_sid = "ORCL";
        prop.m_oracleHome = m_oracleHome;
        prop.m_oraOSUser = c_oracleUser;
        sim::JobManager().SetOption(c_jobId, taskopt::restore::c_optSkipTargetConnection, 1);
        dup->SetRstTask(new EvRstTask(c_jobId, 0, nullptr, false));
        dup->MarkDuplicateOf("AUX");
        agent.m_context.reset(dup);
    };
    const auto tableRestore = [&] {
        InstanceRecord().Set("dbUniqueName", "ORCL_A").Set("walletAuthentication", "1");
        Ctx(agent).SetJobMode(C::eJmRestore | C::eJmTableRestore);
        Ctx(agent).SetRmanNoCatalog(true);
        Ctx(agent).SetInstance(new OracleInstance(c_instanceId));
    };
    struct Case {
        const char* name;
        std::function<void()> arrange;
        sim::CallName call;
        const char* sid;      // ORACLE_SID unfaulted
        const char* unqName;  // ORACLE_UNQNAME unfaulted
        const char* firstErr;
        const char* notSetSid;      // ORACLE_SID with the value not set
        const char* notSetUnqName;  // ORACLE_UNQNAME with the value not set
    } cases[] = {
        // Not set: no unique name to give the wallet, or no wallet.
        {"unique name", tableRestore, call::OracleInstance::getDBUniqueName, "ORCL", "ORCL_A",
         "Query of the instance's DB unique name failed.", "ORCL", "(unset)"},
        {"wallet", tableRestore, call::OracleInstance::getWalletAuthentication, "ORCL", "ORCL_A",
         "Query of the instance's wallet authentication failed.", "ORCL", "(unset)"},
        // Last: it replaces the agent's context. Not set: the target is connected to.
        {"skip-target option", duplicate, call::EvRstTask::getIntOption, "ORCL", "(unset)",
         "Query of restore option [skip target connection] failed.", "AUX", "(unset)"},
    };
    const long long c_clean = 0;
    for (const Case& c : cases) {
        for (const long long answer : {c_clean, readanswer::c_failed, readanswer::c_notSet}) {
            const bool faulted = answer == readanswer::c_failed;
            SCOPED_TRACE(std::string(c.name) + (faulted ? ", faulted" : answer == c_clean ? "" : ", not set"));
            c.arrange();
            if (answer != c_clean)
                Sim().Fail(c.call, 0, answer);
            const auto said = InChild([&](std::ostringstream& out) {
                unsetenv("ORACLE_UNQNAME");
                EnvEntries env;
                out << "rc=" << agent.FillUnixEnv(env.names, env.values, nullptr, nullptr, nullptr) << '\n';
                out << "sid=" << (env.values[1] ? env.values[1] : "(null)") << '\n';
                out << "first=" << agent.m_firstErr << '\n';
                SayEnv(out, "ORACLE_UNQNAME");
            });
            if (faulted) {
                EXPECT_EQ(said.at("rc"), "-1");
                EXPECT_EQ(said.at("first"), c.firstErr);
            } else {
                EXPECT_EQ(said.at("rc"), "0");
                EXPECT_EQ(said.at("sid"), answer == c_clean ? c.sid : c.notSetSid);
                EXPECT_EQ(said.at("env.ORACLE_UNQNAME"), answer == c_clean ? c.unqName : c.notSetUnqName);
            }
            Sim().ClearFaults();
        }
    }
}

// Value names are made from the instance name: a long name must read its own
// values, not those of the name cut short.
TEST_F(ContextEnvironmentTest, LongInstanceNameReadsItsOwnValues)
{
    const size_t c_longName = 600;
    const std::string sid(c_longName, 'S');
    Ctx(agent).GetOracleProp()->m_sid = sid;
    Set((sid + "_NLS_LANG").c_str(), "GERMAN_GERMANY.UTF8");
    Set((sid + "_CUSTOMIZED_ENV").c_str(), "LONGNAME=own");
    WriteOrabase(std::string("#!/bin/sh\necho ") + c_orabaseOutput + "\n");
    EXPECT_EQ(NlsSettings::SidLangName(sid), sid + "_NLS_LANG");
    const auto said = InChild([&](std::ostringstream& out) {
        EnvEntries env;
        out << "rc=" << agent.FillUnixEnv(env.names, env.values, nullptr, nullptr, nullptr) << '\n';
        SayEnv(out, "NLS_LANG");
        SayEnv(out, "LONGNAME");
    });
    EXPECT_EQ(said.at("rc"), "0");
    EXPECT_EQ(said.at("env.NLS_LANG"), "GERMAN_GERMANY.UTF8");
    EXPECT_EQ(said.at("env.LONGNAME"), "own");
}

// With a NUL inside, the name of the instance's own list would reach the
// configuration as the name of the value the part before the NUL names: the
// instance has no list of its own then, and the general one applies.
TEST_F(ContextEnvironmentTest, InstanceNameWithANulInsideHasNoListOfItsOwn)
{
    const std::string sid("ORCL\0X", 6);
    Ctx(agent).GetOracleProp()->m_sid = sid;
    Set("ORCL", "CUT=taken");
    RegistryStore::Write(c_section, sid + "_CUSTOMIZED_ENV", "OWN=taken");
    Set("CUSTOMIZED_ENV", "GENERAL=yes");
    WriteOrabase(std::string("#!/bin/sh\necho ") + c_orabaseOutput + "\n");
    const auto said = InChild([&](std::ostringstream& out) {
        agent.SetCustomizedEnvironment();
        SayEnv(out, "CUT");
        SayEnv(out, "OWN");
        SayEnv(out, "GENERAL");
    });
    EXPECT_EQ(said.at("env.GENERAL"), "yes");
    EXPECT_EQ(said.at("env.CUT"), "(unset)");
    EXPECT_EQ(said.at("env.OWN"), "(unset)");
}

}  // namespace
