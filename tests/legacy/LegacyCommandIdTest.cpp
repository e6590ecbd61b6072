#include <unistd.h>

#include <ostream>
#include <string>
#include <utility>
#include <vector>

#include <gtest/gtest.h>

#include "LegacyTestSupport.h"
#include "appmgr/KYAppType.h"
#include "registry/standin/RegistryStore.h"
#include "sim/SimAppManager.h"
#include "sim/SimOraInfo.h"
#include "tav/standin/PasswordCodec.h"
#include "tests/agentshared/CommandIdEnvironment.h"
#include "tests/support/CaseName.h"

// Every channel of one RMAN session computes the same command id: the
// database or SID name and the process id of the RMAN client.
namespace {

const char* const c_processQuery = "SELECT 'U,',PROCESS FROM V$PROCESS";
const char* const c_machineQuery = "SELECT 'U,',PROCESS, ',', MACHINE FROM V$PROCESS";
const uint32_t c_instanceId = 7;

typedef CommandIdEnvironment::Vars Vars;
typedef CommandIdEnvironment Environment;

class LegacyCommandIdTest : public LegacyFixture {
protected:
    void SetUp() override
    {
        LegacyFixture::SetUp();
        setenv("ORA_HOME_DIR", (TempDir() + "/home").c_str(), 1);
        sim::AppMgr().AddClient(2, "cl1", "cl1.example.com");
        sim::AppMgr()
            .AddInstance(c_instanceId, 2, KY_APPTYPE_ORACLE, "orcl")
            .Set("oracleHome", "/u01/home")
            .Set("connectUser", "/")
            .Set("connectPassword", "")
            .Set("oracleUser", "oracle");
        std::strcpy(agent.m_clientHostName, "cl1.example.com");
        std::strcpy(agent.m_ctrlHostName, "cl1.example.com");
        agent.m_initArgs.instanceId = c_instanceId;
    }
    void TearDown() override
    {
        unsetenv("ORA_HOME_DIR");
        LegacyFixture::TearDown();
    }

    std::string Id() const { return agent.m_commandID ? agent.m_commandID : "<none>"; }
    sim::SimInstance& InstanceRecordOf() { return *sim::AppMgr().FindInstance(c_instanceId); }
};

struct FormCase {
    const char* name;
    uint32_t role;
    uint32_t appType;
    bool logs;
    const char* dbName;
    Vars env;
    const char* answer;  // null: the query fails
    int result;
    const char* id;
};
inline void PrintTo(const FormCase& c, std::ostream* os) { *os << c.name; }

class LegacyCommandIdFormTest : public LegacyCommandIdTest, public ::testing::WithParamInterface<FormCase> {};

// The older agent's own forms: a backup's id is the name and the process
// alone, whatever follows the process's digits, and a failed or empty query
// gives no id.
TEST_P(LegacyCommandIdFormTest, FormsTheIdOfTheSession)
{
    const FormCase& c = GetParam();
    Environment env(c.env);
    agent.m_backup = c.role;
    agent.m_initArgs.appType = c.appType;
    agent.m_logsBackup = c.logs;
    if (c.answer) {
        sim::OraInfo().Answer(c_processQuery, c.answer);
        sim::OraInfo().Answer(c_machineQuery, c.answer);
    } else {
        sim::OraInfo().AnswerError(c_processQuery, 1017, "ORA-01017: invalid username/password");
    }

    EXPECT_EQ(agent.GetCommandId(c.dbName), c.result);
    if (c.result == 0) {
        EXPECT_EQ(Id(), c.id);
    }
    EXPECT_EQ(agent.m_cmdLineJob, 1);
}

INSTANTIATE_TEST_SUITE_P(
    Table, LegacyCommandIdFormTest,
    ::testing::Values(
        FormCase{"backup", 1, KY_APPTYPE_ORACLE, false, "orcl", {}, "U, \t471 trailing", 0, "ORCL_471"},
        FormCase{"pid_without_digits", 1, KY_APPTYPE_ORACLE, false, "orcl", {}, "U,abc", 0, "ORCL_"},
        FormCase{"empty_answer", 1, KY_APPTYPE_ORACLE, false, "orcl", {}, "", -1, ""},
        FormCase{"query_fails", 1, KY_APPTYPE_ORACLE, false, "orcl", {}, nullptr, -1, ""},
        FormCase{"sap_data", 1, KY_APPTYPE_SAP_ORACLE, false, "prd", {}, nullptr, 0, "PRD_DATA"},
        FormCase{"rac_backup",
                 1,
                 KY_APPTYPE_ORACLE_RAC,
                 false,
                 "racdb",
                 {{"ORACLE_HOME", "/u01/home"}, {"LOGNAME", "oracle"}, {"ORACLE_SID", "racdb1"}, {"-hn", "cl1"}},
                 "U,99",
                 0,
                 "RACDB_99"},
        FormCase{"rac_backup_without_home",
                 1,
                 KY_APPTYPE_ORACLE_RAC,
                 false,
                 "racdb",
                 {{"LOGNAME", "oracle"}},
                 "U,99",
                 -1,
                 ""}),
    CaseName());

// The older agent keeps the control host by its host name and keeps its own
// where the session names no known client.
TEST_F(LegacyCommandIdTest, ARacBackupTakesTheControlHostFromTheSession)
{
    sim::AppMgr().AddClient(3, "node2", "node2.example.com");
    agent.m_backup = 1;
    agent.m_initArgs.appType = KY_APPTYPE_ORACLE_RAC;
    struct Case {
        const char* answer;
        const char* ctrlHost;
    };
    const Case cases[] = {
        {"U,123, node2 ", "node2"}, {"U,123,nosuch", "cl1.example.com"}, {"U,123", "cl1.example.com"}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.answer);
        Environment env(Vars{{"ORACLE_HOME", "/u01/home"}, {"LOGNAME", "oracle"}, {"ORACLE_SID", "racdb1"}});
        sim::OraInfo().Answer(c_machineQuery, c.answer);
        ASSERT_EQ(agent.GetCommandId("racdb"), 0);
        EXPECT_EQ(Id(), "RACDB_123");
        EXPECT_STREQ(agent.m_ctrlHostName, c.ctrlHost);
    }
}

// Only a user other than "/" with a password that deciphers to something
// connects by name; every other instance connects as "/".
TEST_F(LegacyCommandIdTest, ConnectTextOfTheInstance)
{
    RegistryStore::Write("Base", "sPasswordKey", "command-id-test-key");
    const std::string enciphered = PasswordCodec::Encipher("s3cr3t");
    struct Case {
        const char* name;
        const char* user;
        std::string stored;
        bool byName;     // the service is read for a named connect
        bool emptyLine;  // "Decrypted password is empty" is logged
    };
    const Case cases[] = {
        {"NamedUserWithPassword", "sys", enciphered, true, false},
        {"NoStoredPassword", "sys", "", false, true},
        {"SlashWithPasswordStaysSlash", "/", enciphered, false, false},
    };
    const char* const emptyLine = "Decrypted password is empty. Using / for sqlplus connect";
    Environment env;
    agent.m_backup = 1;
    sim::OraInfo().Answer(c_processQuery, "U,4711");
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        InstanceRecordOf().Set("connectUser", c.user).Set("connectPassword", c.stored).Set("connectService", "svc");
        const size_t services = Sim().Count(call::OracleInstance::getConnectService);
        const size_t lines = LogCount(emptyLine);
        ASSERT_EQ(agent.GetCommandId("orcl"), 0);
        EXPECT_EQ(Sim().Count(call::OracleInstance::getConnectService) - services, c.byName ? 1u : 0u);
        EXPECT_EQ(LogCount(emptyLine) - lines, c.emptyLine ? 1u : 0u);
        EXPECT_EQ(Id(), "ORCL_4711");
    }
    // The password and the connect text that carries it go only to the
    // information library.
    for (const sim::LogLine& line : Sim().Logs())
        EXPECT_EQ(line.text.find("s3cr3t"), std::string::npos) << line.text;
    for (const sim::CallRecord& call : Sim().Calls())
        EXPECT_EQ(call.ToString().find("s3cr3t"), std::string::npos) << call.ToString();
}

}  // namespace
