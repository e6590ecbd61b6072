/*
 * Tests how the agent forms the command id of its session with GetCommandId, which returns 0 with
 * the id in m_commandId, or -1 with no id. Each test seeds the instance record and registry, gives
 * the agent a context of a job mode and application type, and answers the simulated process query.
 * It then checks the result, the id and what reached the Oracle information library. The cases
 * cover the id's forms and refusals, the configuration switch, the connection's user, role,
 * password and TNS_ADMIN, failed instance reads, the RAC control host, and MySQL jobs, which only
 * sometimes need an id.
 */
#include <unistd.h>

#include <ostream>
#include <string>
#include <utility>
#include <vector>

#include <gtest/gtest.h>

#include "AgentTestSupport.h"
#include "agentshared/CommandIdText.h"
#include "appmgr/KYAppType.h"
#include "info/HostNames.h"
#include "orainfo/OraInfoBase.h"
#include "sim/SimAppManager.h"
#include "sim/SimOraInfo.h"
#include "tav/standin/PasswordCodec.h"
#include "tests/agentshared/CommandIdEnvironment.h"
#include "tests/support/ReadAnswers.h"
#include "util/KyEnvironment.h"

namespace {

typedef OraBaseContext C;

// The agent sends this text with a join on V$SESSION and this process's id appended, so an answer
// is keyed on the bare text.
const char* const c_processQuery = "SELECT 'U,' || PROCESS FROM V$PROCESS";
// Asked instead of the process query when a RAC backup has no control host and must learn it from
// the session's machine.
const char* const c_machineQuery = "SELECT 'U,' || PROCESS ||',' || MACHINE FROM V$PROCESS";
const KYAppType c_racAppType = KY_APPTYPE_ORACLE_RAC;
const KYAppType c_mySql = KY_APPTYPE_MYSQL;

typedef CommandIdEnvironment::Vars Vars;
typedef CommandIdEnvironment Environment;

class SessionCommandIdTest : public AgentFixture {
protected:
    void SetUp() override
    {
        AgentFixture::SetUp();
        // Kept as its own method so the TNS_ADMIN loop can seed the record again after
        // Sim().Reset() clears it.
        SetUpInstance();
    }
    void SetUpInstance()
    {
        // The role "3" is the value the failed-reads test expects the context to take from the
        // record when the read succeeds.
        InstanceRecord()
            .Set("oracleHome", "/u01/home")
            .Set("connectUser", "/")
            .Set("tnsAdmin", "")
            .Set("connectPassword", "")
            .Set("oracleUser", "oracle")
            .Set("oracleBackupRole", "3");
    }

    // An unset id reads as "", so the tests compare against "" without checking for null.
    std::string Id() const { return agent.m_commandId ? agent.m_commandId : ""; }
    // A context of the fixture's instance.
    void Give(TestAgent& target, unsigned long long mode, KYAppType appType = KY_APPTYPE_ORACLE)
    {
        GiveContext(target, mode, appType);
        // The context must name the fixture's instance, or the record seeded in SetUpInstance
        // would not be the one the agent reads.
        target.m_context->SetInstanceId(c_instanceId);
    }

    TestAgent agent;
};

struct FormCase {
    const char* name;
    KYAppType appType;
    unsigned long long mode;
    const char* dbName;
    std::vector<std::pair<const char*, const char*>> env;
    const char* answer;  // null: the query fails
    int result;
    const char* id;
};
// Lets a failing case print as its name rather than as the struct's bytes.
inline void PrintTo(const FormCase& c, std::ostream* os) { *os << c.name; }

class SessionCommandIdFormTest : public SessionCommandIdTest, public ::testing::WithParamInterface<FormCase> {};

// The newer agent's own forms: a backup's id names its phase and is cut to
// thirty characters, a failed query still gives an id without a process,
// and KY_COMMAND_ID names the id outright.
TEST_P(SessionCommandIdFormTest, FormsTheIdOfTheSession)
{
    const FormCase& c = GetParam();
    Environment env(c.env);
    Give(agent, c.mode, c.appType);
    // The answers show the form the agent parses: "U," then the process id, with spaces around
    // either part allowed, as in the log_backup case.
    if (c.answer)
        sim::OraInfo().Answer(c_processQuery, c.answer);
    else
        sim::OraInfo().AnswerError(c_processQuery, 1017, "ORA-01017: invalid username/password");

    // An empty database name gives -1. A KY_COMMAND_ID holding "..", a slash, a leading dash or a
    // blank is also refused, and every refusal leaves the id empty.
    EXPECT_EQ(agent.GetCommandId(c.dbName), c.result);
    EXPECT_EQ(Id(), c.id);
    // The command-line bit is set in every case, even when no id is formed.
    EXPECT_TRUE(agent.m_context->GetJobMode() & C::eJmCommandLine);
}

// The phase bit chooses the middle of the id, DATA or LOG; in the case cut to thirty it becomes
// DAT.
const unsigned long long c_dataBackup = C::eJmBackup | C::eJmDataPhase;
const unsigned long long c_logBackup = C::eJmBackup | C::eJmLogsPhase;

INSTANTIATE_TEST_SUITE_P(
    Table, SessionCommandIdFormTest,
    ::testing::Values(
        FormCase{"data_backup", KY_APPTYPE_ORACLE, c_dataBackup, "orcl", {}, "U,12345", 0, "ORCL_DATA_12345"},
        FormCase{"log_backup", KY_APPTYPE_ORACLE, c_logBackup, "orcl", {}, " U , 12345 ", 0, "ORCL_LOG_12345"},
        FormCase{"cut_to_thirty",
                 KY_APPTYPE_ORACLE,
                 c_dataBackup,
                 "productiondatabase01",
                 {},
                 "U,123456",
                 0,
                 "PRODUCTIONDATABASE01_DAT_123456"},
        FormCase{"pid_alone_takes_thirty",
                 KY_APPTYPE_ORACLE,
                 c_dataBackup,
                 "orcl",
                 {},
                 "U,123456789012345678901234567890",
                 0,
                 "ORCL_DATA_"},
        FormCase{"query_fails", KY_APPTYPE_ORACLE, c_dataBackup, "orcl", {}, nullptr, 0, "ORCL_DATA"},
        FormCase{"empty_answer", KY_APPTYPE_ORACLE, c_dataBackup, "orcl", {}, "", 0, "ORCL_DATA"},
        FormCase{"empty_name", KY_APPTYPE_ORACLE, c_dataBackup, "", {}, "U,12345", -1, ""},
        FormCase{
            "explicit_id", KY_APPTYPE_ORACLE, c_dataBackup, "orcl", {{"KY_COMMAND_ID", "abc_1"}}, nullptr, 0, "ABC_1"},
        FormCase{"refused_parent", KY_APPTYPE_ORACLE, c_dataBackup, "orcl", {{"KY_COMMAND_ID", ".."}}, nullptr, -1, ""},
        FormCase{"refused_slash", KY_APPTYPE_ORACLE, c_dataBackup, "orcl", {{"KY_COMMAND_ID", "a/b"}}, nullptr, -1, ""},
        FormCase{"refused_option", KY_APPTYPE_ORACLE, c_dataBackup, "orcl", {{"KY_COMMAND_ID", "-x"}}, nullptr, -1, ""},
        FormCase{
            "refused_blank", KY_APPTYPE_ORACLE, c_dataBackup, "orcl", {{"KY_COMMAND_ID", "a b"}}, nullptr, -1, ""}),
    CaseName());

// The switch wins over an explicit id, which only the newer agent reads.
TEST_F(SessionCommandIdTest, SwitchedOffByConfigurationEvenWithAnExplicitId)
{
    Environment env(Vars{{"KY_COMMAND_ID", "abc_1"}});
    // The switch gives -1 even though KY_COMMAND_ID would otherwise name the id.
    RegistryStore::Write("OracleAgent", "sSKIPSINGLEJOBID", "yes");
    Give(agent, c_dataBackup);

    EXPECT_EQ(agent.GetCommandId("orcl"), -1);
    EXPECT_EQ(Id(), "");
    EXPECT_TRUE(agent.m_context->GetJobMode() & C::eJmCommandLine);
}

// The id names the job's service and its lock file: with a NUL inside, it
// would name them cut at the NUL, as the id of another session's job.
TEST_F(SessionCommandIdTest, AProcessIdWithANulInsideNamesNoService)
{
    Environment env;
    // The literal is split so that "\0" is not read together with the "11" that follows as one
    // octal escape. The length 7 is passed because construction from a char pointer would stop at
    // the NUL.
    sim::OraInfo().Answer(c_processQuery, std::string("U,47\0"
                                                      "11",
                                                      7));
    Give(agent, c_dataBackup);
    EXPECT_EQ(agent.GetCommandId("orcl"), -1);
    EXPECT_EQ(Id(), "");
}

TEST_F(SessionCommandIdTest, QueriesTheSessionOfThisProcessWithTheInstanceConnection)
{
    Environment env;
    RegistryStore::Write("Base", "sPasswordKey", "test-key");
    // Every connection setting differs from SetUpInstance's, so each check below can only pass if
    // the agent read the record.
    InstanceRecord()
        .Set("connectUser", "rman")
        .Set("connectPassword", PasswordCodec::Encipher("s3cret"))
        .Set("connectService", "orclsvc")
        .Set("oracleBackupRole", "2")
        .Set("tnsAdmin", TempDir().c_str());
    sim::OraInfo().Answer(c_processQuery, "U,4711");
    Give(agent, c_dataBackup);

    ASSERT_EQ(agent.GetCommandId("orcl"), 0);
    EXPECT_EQ(Id(), "ORCL_DATA_4711");
    const auto init = Sim().CallsTo(call::OraInfoBase::Initialize0);
    ASSERT_EQ(init.size(), 1u);
    EXPECT_EQ(init[0].args, (std::vector<std::string>{"/u01/home", "orcl", "oracle"}));
    const auto runs = Sim().CallsTo(call::OraInfoBase::RunSql);
    ASSERT_EQ(runs.size(), 1u);
    // The query is limited to the session whose server process is this test process, by getpid().
    EXPECT_EQ(runs[0].args[0], std::string(c_processQuery) +
                                   " p, V$SESSION s WHERE p.ADDR = s.PADDR AND SPID = " + std::to_string(getpid()));
    // A SYSBACKUP role connects as such.
    EXPECT_EQ(runs[0].args[1], std::to_string(OraInfoBase::eConnectAsSysBackup));
    EXPECT_EQ(agent.m_context->GetBackupUserRole(), OraInfoBase::eConnectAsSysBackup);
    // TNS_ADMIN is read back from the process environment, where the agent puts the record's
    // folder.
    char tnsAdmin[512] = {};
    GETENVIRONMENTVARIABLE("TNS_ADMIN", tnsAdmin, sizeof(tnsAdmin));
    EXPECT_EQ(std::string(tnsAdmin), TempDir());
    // The password travels only to the information library.
    EXPECT_FALSE(Sim().HasLog("s3cret"));
    // No recorded call may carry the plain password, in its arguments or anywhere else in its
    // text.
    for (const sim::CallRecord& record : Sim().Calls())
        EXPECT_EQ(record.ToString().find("s3cret"), std::string::npos) << record.ToString();
}

// The instance's TNS_ADMIN reaches the process, whose tools inherit it, only
// as one absolute folder; one that is not is said, shown, the TNS_ADMIN the
// process held (another instance's) goes, and the session's id is asked all
// the same.
TEST_F(SessionCommandIdTest, InstanceConnectionSetsOnlyAnAbsoluteTnsAdmin)
{
    for (const TnsAdminCase& c : c_tnsAdminCases) {
        SCOPED_TRACE(c.name);
        Environment env;
        // Each case starts from an empty simulation, so the server records and the instance are
        // seeded again before the case's own tnsAdmin.
        Sim().Reset();
        ctxtest::AddServerRecords();
        SetUpInstance();
        InstanceRecord().Set("tnsAdmin", c.tnsAdmin);
        sim::OraInfo().Answer(c_processQuery, "U,4711");
        TestAgent run;
        Give(run, c_dataBackup);
        // A foreign value is put in place after Give, so the case shows whether GetCommandId
        // replaces it, keeps it or removes it.
        setenv("TNS_ADMIN", "/u01/instanceA/network/admin", 1);
        ASSERT_EQ(run.GetCommandId("orcl"), 0);
        EXPECT_EQ(std::string(run.m_commandId), "ORCL_DATA_4711");
        const char* set = std::getenv("TNS_ADMIN");
        // A null c.set means the case expects TNS_ADMIN to end up unset.
        EXPECT_EQ(set ? std::string(set) : "(unset)", c.set ? c.set : "(unset)");
        EXPECT_EQ(Sim().HasLog("not set for the Oracle tools"), c.line != nullptr);
        EXPECT_TRUE(!c.line || Sim().HasLog(c.line));
        // Removed so the next case and later tests do not inherit it.
        unsetenv("TNS_ADMIN");
    }
}

// The reads only the newer agent makes for its connection (the shared reads
// fail alike in both agents): failed, no id; not set, the preset stands and
// the id is found.
TEST_F(SessionCommandIdTest, InstanceReadsFailedEndWithoutIdNotSetFindIt)
{
    using readanswer::c_failed;
    using readanswer::c_notSet;
    struct Case {
        const sim::CallName& read;
        int answer;
        // When false, GetCommandId must return -1 and leave the id unset.
        bool found;  // the id is found all the same
    };
    // clang-format off
    const Case cases[] = {
        {call::OracleInstance::getTnsAdmin,             c_failed, false},
        // Unread, these would connect without the wallet or with more rights;
        // not set, they leave the connection as it is preset.
        {call::OracleInstance::getWalletAuthentication, c_failed, false},
        {call::OracleInstance::getWalletAuthentication, c_notSet, true},
        {call::OracleInstance::getOracleBackupRole,     c_failed, false},
        {call::OracleInstance::getOracleBackupRole,     c_notSet, true},
    };
    // clang-format on
    Environment env;
    sim::OraInfo().Answer(c_processQuery, "U,4711");
    for (const Case& c : cases) {
        SCOPED_TRACE(c.read.str() + (c.answer == c_notSet ? " not set" : " failed"));
        TestAgent fresh;
        Give(fresh, c_dataBackup);
        // Read before the fault is armed: when the role read is not set, the context must keep
        // this preset.
        const int presetRole = fresh.m_context->GetBackupUserRole();
        Sim().Fail(c.read, 0, c.answer);
        EXPECT_EQ(fresh.GetCommandId("orcl"), c.found ? 0 : -1);
        EXPECT_EQ(std::string(fresh.m_commandId ? fresh.m_commandId : ""), c.found ? "ORCL_DATA_4711" : "");
        if (c.found) {
            // The record's role (3), or the preset where the role is not set.
            EXPECT_EQ(fresh.m_context->GetBackupUserRole(),
                      c.read.str() == call::OracleInstance::getOracleBackupRole.str() ? presetRole : 3);
        }
        // Checks that the armed read was actually made, so a case cannot pass because the agent
        // skipped it.
        SimFixture::ExpectArmedFaultsFired();
        // Disarmed faults that never fired still fail the test at teardown.
        Sim().ClearFaults();
    }
}

TEST_F(SessionCommandIdTest, RacBackupTakesTheControlHostFromTheSession)
{
    Environment env(Vars{{"ORACLE_HOME", "/u01/rac"}, {"ORACLE_SID", "racdb1"}});
    // The spaces around the process id and host show that both parts are trimmed, giving id 4711
    // and control host nodeb.
    sim::OraInfo().Answer(c_machineQuery, "U,   4711 , nodeb");
    Give(agent, c_dataBackup, c_racAppType);

    ASSERT_EQ(agent.GetCommandId("racdb"), 0);
    EXPECT_EQ(Id(), "RACDB_DATA_4711");
    EXPECT_EQ(agent.m_context->GetCtrlClientName(), ConvertCtrlClientToMangledName("nodeb", nullptr));
    const auto init = Sim().CallsTo(call::OraInfoBase::Initialize0);
    ASSERT_EQ(init.size(), 1u);
    // The SID handed to the library comes from ORACLE_SID (racdb1), not from the database name
    // racdb given to GetCommandId.
    EXPECT_EQ(init[0].args[1], "racdb1");
}

TEST_F(SessionCommandIdTest, RacBackupWithAControlHostQueriesTheProcessOnly)
{
    // A control host in "-mhn" makes the machine query unneeded, so only the process query is
    // answered.
    Environment env(Vars{{"ORACLE_HOME", "/u01/rac"}, {"ORACLE_SID", "racdb1"}, {"-mhn", "nodea"}});
    sim::OraInfo().Answer(c_processQuery, "U,4711");
    Give(agent, c_logBackup, c_racAppType);

    ASSERT_EQ(agent.GetCommandId("racdb"), 0);
    EXPECT_EQ(Id(), "RACDB_LOG_4711");
    EXPECT_EQ(agent.m_context->GetCtrlClientName(), ConvertCtrlClientToMangledName("nodea", nullptr));
}

class MySqlCommandIdTest : public SessionCommandIdTest {
protected:
    static constexpr long c_mySqlInstance = 8;
    static constexpr long c_mySqlSubclient = 6;

    void Prepare(unsigned long long mode, uint64_t clientId, const std::string& unixUser)
    {
        // Client 3 is not the fixture's client, which is what makes a restore to it a restore to
        // another client.
        sim::AppMgr().AddClient(3, "cl2", "cl2.example.com");
        // The instance's unixUser decides whether an in-place restore is made by the instance
        // user.
        sim::AppMgr().AddInstance(c_mySqlInstance, clientId, c_mySql, "mysql1").Set("unixUser", unixUser);
        sim::AppMgr().AddSubclient(c_mySqlSubclient, c_mySqlInstance);
        GiveContext(agent, mode, c_mySql);
        agent.m_context->SetSubclientId(c_mySqlSubclient);
        agent.m_context->SetInstanceId(c_mySqlInstance);
    }
    static std::string EffectiveUser()
    {
        std::string user;
        // The user this process runs as, so Prepare can make the instance's user match it.
        GetCurrentOSUser(user);
        return user;
    }
};

TEST_F(MySqlCommandIdTest, BackupNeedsNoId)
{
    Environment env;
    Prepare(c_dataBackup, c_clientId, EffectiveUser());
    // A MySQL backup gets -1 and no id.
    EXPECT_EQ(agent.GetCommandId("mysql1"), -1);
}

TEST_F(MySqlCommandIdTest, RestoreToAnotherClientUsesTheName)
{
    Environment env;
    Prepare(C::eJmRestore, 3, EffectiveUser());
    EXPECT_EQ(agent.GetCommandId("mysql1"), 0);
    // The id is the instance name in upper case, with no phase or process id.
    EXPECT_EQ(Id(), "MYSQL1");
}

TEST_F(MySqlCommandIdTest, InPlaceRestoreByTheInstanceUserNeedsNoToken)
{
    Environment env;
    Prepare(C::eJmRestore, c_clientId, EffectiveUser());
    // -1 when the restore is in place and the instance user runs it.
    EXPECT_EQ(agent.GetCommandId("mysql1"), -1);
}

TEST_F(MySqlCommandIdTest, InPlaceRestoreByAnotherUserNeedsAToken)
{
    Environment env;
    Prepare(C::eJmRestore, c_clientId, "someone-else");
    // The same in-place restore, run by a user other than the instance's, forms the id from the
    // name.
    EXPECT_EQ(agent.GetCommandId("mysql1"), 0);
    EXPECT_EQ(Id(), "MYSQL1");
}

}  // namespace
