/*
 * Tests the older agent's handling of the Oracle environment against a simulated platform: NLS
 * lookups in the registry, the entry lists and process variables FillUnixEnv sets, password
 * decryption, the oratab owner lookup, and InitParameters reading instance properties into the
 * agent's own members. SetUp saves the process variables the agent may change, and TearDown puts
 * them back, since FillUnixEnv writes to the process environment. SetUp also writes a password key
 * and the default instance properties; a test may lay changes over those with Properties before
 * calling the agent. Looping tests reset the members and registry keys each case reads, because
 * the fixture's agent is reused.
 */
#include <sys/stat.h>
#include <unistd.h>

#include <cstdlib>
#include <cstring>
#include <fstream>
#include <map>
#include <string>

#include "appmgr/KYAppType.h"
#include "host/HostUsers.h"
#include "sim/CallNames.h"
#include "tav/DecryptThePassword.h"
#include "tav/standin/PasswordCodec.h"
#include "tests/agent/AgentTestSupport.h"
#include "tests/agentshared/EnvEntries.h"
#include "tests/agentshared/RacNodeRecords.h"
#include "tests/legacy/LegacyTestSupport.h"
#include "util/KyEnvironment.h"

namespace {

// Registry section where the agent looks up its NLS keys.
const char* const c_section = "OracleAgent";
const char* const c_secret = "s3cr3t-pw";
const uint32_t c_envAppTypeOracle = KY_APPTYPE_ORACLE;
const uint32_t c_envAppTypeRac = KY_APPTYPE_ORACLE_RAC;
// Variables the agent under test may set in the process; each is saved before a test and restored
// or unset after it.
const char* const c_processVariables[] = {"NLS_LANG", "NLS_DATE_FORMAT", "SQLPATH", "LD_LIBRARY_PATH"};

// The older agent beside the newer agent's small Varnhub server, with the
// product's directories in the test's folder. What both agents share of the
// tools' environment is in agentshared/EnvironmentTest.
class LegacyEnvironmentTest : public AgentFixture {
protected:
    void SetUp() override
    {
        AgentFixture::SetUp();
        for (const char* name : c_processVariables) {
            const char* value = std::getenv(name);
            if (value)
                m_saved[name] = value;
        }
        // Removed so a case's expected library path starts with no process prefix unless that case
        // sets one.
        unsetenv("LD_LIBRARY_PATH");
        // Without a password key, DecryptThePassword returns -1.
        RegistryStore::Write("Base", "sPasswordKey", "legacy-test-key");
        legacy.SetEvent(&event);
        legacy.m_initArgs.instanceId = c_instanceId;
        legacy.m_initArgs.appType = c_envAppTypeOracle;
        // Writes the default properties into the instance record with no changes.
        Properties({});
    }
    void TearDown() override
    {
        for (const char* name : c_processVariables) {
            const auto saved = m_saved.find(name);
            if (saved != m_saved.end())
                setenv(name, saved->second.c_str(), 1);
            else
                unsetenv(name);
        }
        // Only OracleUserIsTheOwnerOfTheInstanceTable sets this variable, and it is not among the
        // saved ones, so it is always unset here.
        unsetenv("ORA_SYSTEM_CONFIG_DIR");
        AgentFixture::TearDown();
    }
    // The instance's Oracle properties: the defaults, with `changes` over them.
    void Properties(const std::map<std::string, std::string>& changes)
    {
        // The defaults include a service, a TNS directory and a wallet setting that the older
        // agent never reads; InitParametersForInstances checks this.
        std::map<std::string, std::string> props = {
            {"oracleUser", "oracle"},      {"oracleSid", "ORCL"},
            {"oracleHome", "/u01/db"},     {"connectUser", "sys"},
            {"connectService", "svc"},     {"tnsAdmin", "/u01/tns"},
            {"walletAuthentication", "1"}, {"connectPassword", PasswordCodec::Encipher(c_secret)}};
        // A change replaces a default or adds a key; an empty value is written as it is, which is
        // how a case gives no stored password.
        for (const auto& change : changes)
            props[change.first] = change.second;
        for (const auto& prop : props)
            InstanceRecord().Set(prop.first, prop.second);
    }
    static std::string Text(const char* text) { return text ? text : "(null)"; }
    // The test's folder, from which FillUnixEnv derives the product's library directories.
    std::string Base() const { return m_home; }

    TestLegacyAgent legacy;
    std::map<std::string, std::string> m_saved;
};

TEST_F(LegacyEnvironmentTest, NlsLangBySidThenGeneralThenDefault)
{
    struct Case {
        const char* name;
        const char* sid;  // null: none given, none held
        std::map<std::string, std::string> registry;
        const char* expected;
        const char* line;
    } cases[] = {
        {"per-SID value",
         "ORCL",
         {{"ORCL_NLS_LANG", "GERMAN_GERMANY.UTF8"}, {"NLS_LANG", "FRENCH_FRANCE.UTF8"}},
         "GERMAN_GERMANY.UTF8",
         "NLS_LANG Registry Key ORCL_NLS_LANG s set to GERMAN_GERMANY.UTF8"},
        {"general value",
         "ORCL",
         {{"NLS_LANG", "FRENCH_FRANCE.UTF8"}},
         "FRENCH_FRANCE.UTF8",
         "NLS_LANG Registry Key  set to FRENCH_FRANCE.UTF8"},
        {"no SID has no value of its own",
         nullptr,
         {{"_NLS_LANG", "WRONG"}},
         "American_America.US7ASCII",
         "registry key NLS_LANG not set therefore setting NLS_LANG to American_America.US7ASCII"},
    };
    // Each case starts with no logs, no SID held and neither NLS key, so nothing from the previous
    // case can reach it.
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Sim().Reset();
        // GetNlsLang replaces the held SID with the one it is given, so the held one is cleared
        // before each case.
        delete[] legacy.m_oraSID;
        legacy.m_oraSID = nullptr;
        RegistryStore::Delete(c_section, "ORCL_NLS_LANG");
        RegistryStore::Delete(c_section, "NLS_LANG");
        for (const auto& value : c.registry)
            RegistryStore::Write(c_section, value.first, value.second);
        char buffer[512];
        // Order: the per-SID key "<SID>_NLS_LANG", then the general NLS_LANG, then the built-in
        // default. With no SID, no "_NLS_LANG" key is read, so the third case ends at the default.
        EXPECT_EQ(legacy.GetNlsLang(buffer, c.sid), 0);
        EXPECT_STREQ(buffer, c.expected);
        EXPECT_TRUE(Sim().HasLog(c.line));
        // The general key is fetched only when no per-SID key is found. In the first case,
        // ORCL_NLS_LANG answers, so the fetch log is absent.
        EXPECT_EQ(Sim().HasLog("fetching registry key NLS_LANG"), c.registry.count("ORCL_NLS_LANG") == 0);
    }
}

TEST_F(LegacyEnvironmentTest, NlsLangWithTheAgentsOwnSidKeepsIt)
{
    legacy.m_oraSID = OwnedText("ORCL");
    RegistryStore::Write(c_section, "ORCL_NLS_LANG", "GERMAN_GERMANY.UTF8");
    char buffer[512];
    // The agent's own SID is passed as the SID to use; the held text must survive being replaced
    // by itself.
    EXPECT_EQ(legacy.GetNlsLang(buffer, legacy.m_oraSID), 0);
    EXPECT_STREQ(legacy.m_oraSID, "ORCL");
    EXPECT_STREQ(buffer, "GERMAN_GERMANY.UTF8");
    // A different SID replaces the held one.
    EXPECT_EQ(legacy.GetNlsLang(buffer, "PRD"), 0);
    EXPECT_STREQ(legacy.m_oraSID, "PRD");
}

TEST_F(LegacyEnvironmentTest, NlsDateFormat)
{
    char buffer[512];
    // With no registry key, the built-in format is returned; a key replaces it.
    EXPECT_EQ(legacy.GetNlsDateFormat(buffer), 0);
    EXPECT_STREQ(buffer, "Mon DD YYYY HH24:MI:SS");
    RegistryStore::Write(c_section, "NLS_DATE_FORMAT", "YYYY");
    EXPECT_EQ(legacy.GetNlsDateFormat(buffer), 0);
    EXPECT_STREQ(buffer, "YYYY");
}

TEST_F(LegacyEnvironmentTest, FillUnixEnvLists)
{
    struct Case {
        const char* name;
        const char* sid;
        const char* home;
        const char* user;
        const char* tnsAdmin;        // the agent's; null: unset
        const char* libraryPath;     // the process's; null: unset
        const char* expectedSid;     // entry 1
        const char* expectedHome;    // entry 0
        const char* expectedUser;    // entry 3
        const char* expectedEntry5;  // "(null)": none
    } cases[] = {
        {"given texts", "PRD", "/u02/db", "orap", "/u01/tns", nullptr, "PRD", "/u02/db", "orap", "TNS_ADMIN=/u01/tns"},
        // A missing user takes all three from the agent, whose SID the given one has replaced.
        {"null user takes the agent's", "PRD", "/u02/db", nullptr, "", "/usr/lib", "PRD", "/u01/db", "oracle",
         "(null)"},
        {"nothing given", nullptr, nullptr, nullptr, nullptr, nullptr, "ORCL", "/u01/db", "oracle", "(null)"},
    };
    // Entry layout: 0 home, 1 SID, 2 library path, 3 user, 4 NLS_LANG, 5 TNS_ADMIN only when the
    // agent holds a non-empty one, 6 null.
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        delete[] legacy.m_oraSID;
        delete[] legacy.m_oraHome;
        delete[] legacy.m_oraUser;
        delete[] legacy.m_oraTnsAdmin;
        // The members are set again for each case, since the second case leaves "PRD" as the held
        // SID.
        legacy.m_oraSID = OwnedText("ORCL");
        legacy.m_oraHome = OwnedText("/u01/db");
        legacy.m_oraUser = OwnedText("oracle");
        legacy.m_oraTnsAdmin = c.tnsAdmin ? OwnedText(c.tnsAdmin) : nullptr;
        if (c.libraryPath)
            setenv("LD_LIBRARY_PATH", c.libraryPath, 1);
        else
            unsetenv("LD_LIBRARY_PATH");
        EnvEntries env;
        ASSERT_EQ(legacy.FillUnixEnv(env.names, env.values, c.sid, c.home, c.user), 0);
        const std::string home = c.expectedHome;
        // Traced for the second case: "/usr/lib:" + Base() + ":" + Base() +
        // "64:/u01/db/lib64:/u01/db/lib", the process path first, then the product's directories,
        // then the home's.
        const std::string prefix = c.libraryPath ? std::string(c.libraryPath) + ":" : "";
        const char* expectedNames[] = {"ORACLE_HOME", "ORACLE_SID", "LD_LIBRARY_PATH", "ORACLE_USER", "NLS_LANG"};
        const std::string expectedValues[] = {home, c.expectedSid,
                                              prefix + Base() + ":" + Base() + "64:" + home + "/lib64:" + home + "/lib",
                                              c.expectedUser, "American_America.US7ASCII"};
        for (int i = 0; i < 5; ++i) {
            SCOPED_TRACE(i);
            EXPECT_STREQ(env.names[i], expectedNames[i]);
            EXPECT_EQ(Text(env.values[i]), expectedValues[i]);
        }
        // The second case holds an empty TNS directory, and that gives no entry 5, as does a null
        // one.
        EXPECT_EQ(env.names[5] ? Text(env.names[5]) + "=" + Text(env.values[5]) : "(null)", c.expectedEntry5);
        EXPECT_EQ(env.names[6], nullptr);
        // The process's own library path is left alone.
        EXPECT_EQ(EnvOrUnset("LD_LIBRARY_PATH"), c.libraryPath ? c.libraryPath : "(unset)");
        // FillUnixEnv also sets these process variables, which is why TearDown restores them.
        EXPECT_EQ(EnvOrUnset("NLS_LANG"), "American_America.US7ASCII");
        EXPECT_EQ(EnvOrUnset("NLS_DATE_FORMAT"), "Mon DD YYYY HH24:MI:SS");
        EXPECT_EQ(EnvOrUnset("SQLPATH"), m_home + "/Tavcore");
    }
}

TEST_F(LegacyEnvironmentTest, FillUnixEnvWithTheAgentsOwnTexts)
{
    legacy.m_oraSID = OwnedText("ORCL");
    legacy.m_oraHome = OwnedText("/u01/db");
    legacy.m_oraUser = OwnedText("oracle");
    EnvEntries env;
    // Each text given is the agent's own member, so the fill must read each one before it replaces
    // the member.
    ASSERT_EQ(legacy.FillUnixEnv(env.names, env.values, legacy.m_oraSID, legacy.m_oraHome, legacy.m_oraUser), 0);
    EXPECT_STREQ(env.values[1], "ORCL");
    EXPECT_STREQ(legacy.m_oraSID, "ORCL");
}

TEST_F(LegacyEnvironmentTest, DecryptThePassword)
{
    const std::string stored = PasswordCodec::Encipher(c_secret);
    // Decryption works in place on the buffer, which holds the enciphered text.
    char buffer[257] = {};
    std::snprintf(buffer, sizeof buffer, "%s", stored.c_str());
    EXPECT_EQ(legacy.DecryptThePassword(buffer, nullptr), 0);
    EXPECT_STREQ(buffer, c_secret);

    wchar_t wide[8];
    std::snprintf(buffer, sizeof buffer, "%s", stored.c_str());
    // A non-null wide buffer makes decryption fail with the NT-only error and leaves the buffer
    // untouched.
    EXPECT_EQ(legacy.DecryptThePassword(buffer, wide), -1);
    EXPECT_STREQ(legacy.m_firstErr, "Error: This case must be only for NT!.");
    EXPECT_STREQ(buffer, stored.c_str());

    // Cleared so the next failure's text is recorded; otherwise the earlier first error would
    // stay.
    legacy.m_firstErr[0] = '\0';
    Sim().Fail(call::KYPassword::decrypt);
    EXPECT_EQ(legacy.DecryptThePassword(buffer, nullptr), -1);
    EXPECT_STREQ(legacy.m_firstErr, "KYPassword.decrypt() failed.");
    EXPECT_STREQ(buffer, stored.c_str());
}

TEST_F(LegacyEnvironmentTest, PasswordNeedsTheConfiguredKey)
{
    const std::string stored = PasswordCodec::Encipher(c_secret);
    RegistryStore::Write("Base", "sPasswordKey", "another-key");
    char buffer[257] = {};
    std::snprintf(buffer, sizeof buffer, "%s", stored.c_str());
    // With another key, decryption may succeed, but it must not give back the secret.
    if (legacy.DecryptThePassword(buffer, nullptr) == 0) {
        EXPECT_STRNE(buffer, c_secret);
    }
    RegistryStore::Delete("Base", "sPasswordKey");
    std::snprintf(buffer, sizeof buffer, "%s", stored.c_str());
    EXPECT_EQ(legacy.DecryptThePassword(buffer, nullptr), -1);
}

TEST_F(LegacyEnvironmentTest, OracleUserIsTheOwnerOfTheInstanceTable)
{
    // Points Oracle's configuration directory at the test folder, so oratab is looked for there.
    setenv("ORA_SYSTEM_CONFIG_DIR", TempDir().c_str(), 1);
    HostUser me;
    ASSERT_TRUE(HostUsers::ById(::geteuid(), me));
    char name[128] = "preset";
    // With no oratab, the lookup fails, logs the path and leaves the name as it was.
    EXPECT_EQ(GetOracleUserName(name, 127, &event), -1);
    EXPECT_TRUE(Sim().HasLog("Failed to open file " + TempDir() + "/oratab"));
    EXPECT_STREQ(name, "preset");

    std::ofstream(TempDir() + "/oratab") << "ORCL:/u01/db:N\n";
    // The name is the oratab file's owner, which is the test's effective user because the test
    // wrote the file.
    EXPECT_EQ(GetOracleUserName(name, 127, &event), 0);
    EXPECT_EQ(std::string(name), me.name);
    // A limit the name does not fit leaves it empty.
    EXPECT_EQ(GetOracleUserName(name, static_cast<int>(me.name.size()), &event), 0);
    EXPECT_STREQ(name, "");
}

TEST_F(LegacyEnvironmentTest, InitParametersForInstances)
{
    // An enciphered empty password decrypts to "", and that makes the connect string "/".
    const std::string empty = PasswordCodec::Encipher("");
    struct Case {
        const char* name;
        std::map<std::string, std::string> changes;
        const char* sid;
        std::string connect;
    } cases[] = {
        // The older agent reads no service and no wallet setting.
        {"user and password, service not read", {}, "ORCL", std::string("sys/") + c_secret},
        {"empty password with a wallet configured", {{"connectPassword", empty}}, "ORCL", "/"},
        {"no stored password", {{"connectPassword", ""}}, "ORCL", "/"},
        {"os authentication user", {{"connectUser", "/"}}, "ORCL", "/"},
        {"empty SID takes the instance name", {{"oracleSid", ""}}, "orcl", std::string("sys/") + c_secret},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Sim().Reset();
        SeedBase();
        Properties(c.changes);
        TestLegacyAgent agent;
        agent.SetEvent(&event);
        agent.m_initArgs.instanceId = c_instanceId;
        agent.m_initArgs.appType = c_envAppTypeOracle;
        // Set beforehand because a successful InitParameters clears it, while the failures below
        // leave it set.
        agent.m_initArgs.version = true;
        ASSERT_EQ(agent.InitParameters(), 0);
        EXPECT_STREQ(agent.m_oraSID, c.sid);
        EXPECT_STREQ(agent.m_oraHome, "/u01/db");
        EXPECT_STREQ(agent.m_oraUser, "oracle");
        // "sys/" plus the password when both exist. "/" when the password is empty or absent or
        // the user is "/". An empty SID takes the instance's name.
        EXPECT_EQ(Text(agent.m_oraConnect), c.connect);
        EXPECT_EQ(agent.m_oraTnsAdmin, nullptr);
        EXPECT_FALSE(agent.m_initArgs.version);
        EXPECT_EQ(Sim().Count(call::OracleInstance::getConnectService), 0u);
        EXPECT_EQ(Sim().Count(call::OracleInstance::getWalletAuthentication), 0u);
        // No log line may hold the plain password.
        for (const auto& line : Sim().Logs())
            EXPECT_EQ(line.text.find(c_secret), std::string::npos) << line.text;
    }
}

TEST_F(LegacyEnvironmentTest, InitParametersKeepsWhatTheAgentHolds)
{
    // A connect string the agent already holds is kept; the other members are still read.
    legacy.m_oraConnect = OwnedText("kept/connect");
    legacy.m_initArgs.version = true;
    ASSERT_EQ(legacy.InitParameters(), 0);
    EXPECT_STREQ(legacy.m_oraConnect, "kept/connect");
    EXPECT_STREQ(legacy.m_oraSID, "ORCL");
    EXPECT_FALSE(legacy.m_initArgs.version);
}

TEST_F(LegacyEnvironmentTest, FailedReadsChangeNoField)
{
    const sim::CallName* reads[] = {&call::OracleInstance::getOracleUser, &call::OracleInstance::getOracleHome,
                                    &call::OracleInstance::getConnectUser, &call::OracleInstance::getConnectPassword};
    // Each failing property read gives -1 and sets neither SID nor connect string. ClearFaults
    // leaves the next round with only its own fault.
    for (const sim::CallName* read : reads) {
        SCOPED_TRACE(read->c_str());
        Sim().Fail(*read);
        TestLegacyAgent agent;
        agent.SetEvent(&event);
        agent.m_initArgs.instanceId = c_instanceId;
        agent.m_initArgs.appType = c_envAppTypeOracle;
        agent.m_initArgs.version = true;
        EXPECT_EQ(agent.InitParameters(), -1);
        EXPECT_EQ(agent.m_oraSID, nullptr);
        EXPECT_EQ(agent.m_oraConnect, nullptr);
        EXPECT_TRUE(agent.m_initArgs.version);
        Sim().ClearFaults();
    }
    // A decrypt failure on the fixture's agent is logged, becomes the first error and leaves no
    // connect string.
    Sim().Fail(call::KYPassword::decrypt);
    EXPECT_EQ(legacy.InitParameters(), -1);
    EXPECT_TRUE(Sim().HasLog("Failed to decrypt password for connect string"));
    EXPECT_STREQ(legacy.m_firstErr, "KYPassword.decrypt() failed.");
    EXPECT_EQ(legacy.m_oraConnect, nullptr);
}

// What only the older agent leaves of a RAC database's local node; the values
// both agents read from it are tested over both in
// tests/agentshared/RacNodeParamsTest.cpp.
TEST_F(LegacyEnvironmentTest, RacNodeGivesNoTnsAdminNorControlClient)
{
    // The local node is picked by client id, so "racdb1" on c_clientId becomes the SID even though
    // another node is added first.
    racnodes::AddDatabase(c_clientId);
    racnodes::AddNode(racnodes::c_otherClientId, "racdb2", "/u02/db");
    racnodes::AddNode(c_clientId, "racdb1", "/u01/db");
    legacy.m_initArgs.instanceId = racnodes::c_racInstanceId;
    legacy.m_initArgs.appType = c_envAppTypeRac;
    ASSERT_EQ(legacy.InitParameters(), 0);
    EXPECT_STREQ(legacy.m_oraSID, "racdb1");
    EXPECT_EQ(legacy.m_oraTnsAdmin, nullptr);
    EXPECT_TRUE(Sim().HasLog(" Retrieving RAC instance info for client id = 2"));
    // The older agent names no control client and makes no instance object.
    EXPECT_EQ(Sim().Count(call::KYClient::getNetworkHostnameMangled), 0u);
    EXPECT_EQ(Sim().Count(call::OracleInstance::getOracleUser), 0u);
}

}  // namespace
