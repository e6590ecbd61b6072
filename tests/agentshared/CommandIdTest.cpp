// Every channel of one RMAN session computes the same command id, in both
// agents: the forms of a restore, a SAP job and a RAC restore, the ids that
// cannot name a file, the switch that turns it off and the session query.
// The query's text, the backup id's form and the longest id differ; they
// sit in the adapter.
#include <unistd.h>

#include <cstdlib>
#include <cstring>
#include <string>
#include <utility>
#include <vector>

#include <gtest/gtest.h>

#include "agentshared/CommandIdText.h"
#include "appmgr/KYAppType.h"
#include "registry/standin/RegistryStore.h"
#include "sim/SimOraInfo.h"
#include "tests/agentshared/BothAgents.h"
#include "tests/agentshared/CommandIdEnvironment.h"
#include "tests/support/FaultSweep.h"

namespace {

typedef OraBaseContext C;
typedef CommandIdEnvironment::Vars Vars;
typedef CommandIdEnvironment Environment;

enum class Role { Backup, LogBackup, Restore };

template <class Kind>
struct CommandIdOf;

// The newer agent: the job's mode and application in its context.
template <>
struct CommandIdOf<NewerAgent> {
    using Agent = TestAgent;
    static constexpr const char* c_processQuery = "SELECT 'U,' || PROCESS FROM V$PROCESS";
    // A backup's id names its phase.
    static constexpr const char* c_backupId = "ORCL_DATA_4711";
    static constexpr size_t c_longestId = CommandIdText::c_maxId;

    static void Prepare(Agent& agent, EvEvent& event, Role role, KYAppType appType)
    {
        const unsigned long long mode = role == Role::Restore     ? C::eJmRestore
                                        : role == Role::LogBackup ? C::eJmBackup | C::eJmLogsPhase
                                                                  : C::eJmBackup | C::eJmDataPhase;
        auto* context = new TestContext();
        ctxtest::DescribeJob(*context, event, mode, appType);
        agent.m_context.reset(context);
        context->SetInstanceId(ctxtest::c_instanceId);
    }
    static std::string Id(const Agent& agent) { return agent.m_commandId ? agent.m_commandId : ""; }
    static bool CommandLineJob(const Agent& agent) { return (agent.m_context->GetJobMode() & C::eJmCommandLine) != 0; }
};

// The older agent: the job's role and application in its members.
template <>
struct CommandIdOf<OlderAgent> {
    using Agent = TestLegacyAgent;
    static constexpr const char* c_processQuery = "SELECT 'U,',PROCESS FROM V$PROCESS";
    static constexpr const char* c_backupId = "ORCL_4711";
    // An id fills the whole command-id field.
    static constexpr size_t c_longestId = OraAgentBase::c_commandIdSize - 1;

    static void Prepare(Agent& agent, EvEvent& event, Role role, KYAppType appType)
    {
        agent.SetEvent(&event);
        agent.m_backup = role == Role::Restore ? 2 : 1;
        agent.m_logsBackup = role == Role::LogBackup;
        agent.m_initArgs.appType = appType;
        agent.m_initArgs.instanceId = ctxtest::c_instanceId;
        std::strcpy(agent.m_clientHostName, "cl1.example.com");
        std::strcpy(agent.m_ctrlHostName, "cl1.example.com");
    }
    // An id the agent allocated and left empty is told from none.
    static std::string Id(const Agent& agent) { return agent.m_commandID ? agent.m_commandID : "<none>"; }
    static bool CommandLineJob(const Agent& agent) { return agent.m_cmdLineJob == 1; }
};

template <class Kind>
class CommandIdTest : public BothAgentsFixture<Kind> {
protected:
    using Of = CommandIdOf<Kind>;

    void SetUp() override
    {
        BothAgentsFixture<Kind>::SetUp();
        DescribeInstance();
    }
    // The instance an OS-authenticated session query connects to.
    void DescribeInstance(const std::string& home = "/u01/home")
    {
        this->InstanceRecord()
            .Set("oracleHome", home)
            .Set("connectUser", "/")
            .Set("tnsAdmin", "")
            .Set("connectPassword", "")
            .Set("oracleUser", "oracle")
            .Set("oracleBackupRole", "3");
    }
};

TYPED_TEST_SUITE(CommandIdTest, BothAgents, AgentKindName);

TYPED_TEST(CommandIdTest, FormsTheIdOfTheSession)
{
    using Of = CommandIdOf<TypeParam>;
    const KYAppType ora = KY_APPTYPE_ORACLE;
    const KYAppType sap = KY_APPTYPE_SAP_ORACLE;
    const KYAppType rac = KY_APPTYPE_ORACLE_RAC;
    const std::string longestName(Of::c_longestId, 'n');
    const std::string longestId(Of::c_longestId, 'N');
    const std::string longName(Of::c_longestId + 1, 'n');
    const std::string farTooLong(600, 'n');
    struct Case {
        const char* name;
        Role role;
        KYAppType appType;
        const char* dbName;
        Vars env;
        const char* answer;  // null: the query fails
        int result;
        const char* id;  // where the id is formed
    };
    // clang-format off
    const Case cases[] = {
        {"answer without pid",      Role::Backup,    ora, "orcl",   {},                             "U",     -1, nullptr},
        {"sap logs",                Role::LogBackup, sap, "prd",    {},                             nullptr,  0, "PRD_LOG"},
        {"sap restore",             Role::Restore,   sap, "prd",    {},                             nullptr,  0, "PRD"},
        {"restore sid from env",    Role::Restore,   ora, "other",  {{"KyOraSID", "sid9"}},         nullptr,  0, "SID9"},
        {"restore without sid",     Role::Restore,   ora, "",       {},                             nullptr, -1, nullptr},
        {"rac restore",             Role::Restore,   rac, "x",      {{"KYOraRacDBName", "racdb"}},  nullptr,  0, "RACDB"},
        {"rac without name",        Role::Restore,   rac, "",       {},                             nullptr, -1, nullptr},
        {"no name at all",          Role::Restore,   ora, nullptr,  {},                             nullptr, -1, nullptr},
        {"rac without any name",    Role::Restore,   rac, nullptr,  {},                             nullptr, -1, nullptr},
        // Ids that cannot name a file are no ids: the job is registered
        // otherwise.
        {"refused parent",          Role::Restore,   ora, "orcl",   {{"KyOraSID", ".."}},           nullptr, -1, nullptr},
        {"refused slash",           Role::Restore,   ora, "orcl",   {{"KyOraSID", "a/b"}},          nullptr, -1, nullptr},
        {"refused rac name",        Role::Restore,   rac, "x",      {{"KYOraRacDBName", "../etc"}}, nullptr, -1, nullptr},
        {"refused option",          Role::Restore,   ora, "-x",     {},                             nullptr, -1, nullptr},
        {"refused blank",           Role::Backup,    sap, "p d",    {},                             nullptr, -1, nullptr},
        {"refused name",            Role::Backup,    ora, "or;cl",  {},                             "U,1",   -1, nullptr},
        {"longest",                 Role::Restore,   ora, longestName.c_str(), {},                  nullptr,  0, longestId.c_str()},
        {"too long",                Role::Restore,   ora, longName.c_str(),    {},                  nullptr, -1, nullptr},
        {"far too long",            Role::Restore,   ora, farTooLong.c_str(),  {},                  nullptr, -1, nullptr},
    };
    // clang-format on
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Environment env(c.env);
        this->Sim().Reset();
        ctxtest::AddServerRecords();
        if (c.answer)
            sim::OraInfo().Answer(Of::c_processQuery, c.answer);
        else
            sim::OraInfo().AnswerError(Of::c_processQuery, 1017, "ORA-01017: invalid username/password");
        typename TypeParam::Agent agent;
        Of::Prepare(agent, this->event, c.role, c.appType);
        EXPECT_EQ(agent.GetCommandId(c.dbName), c.result);
        if (c.id) {
            EXPECT_EQ(Of::Id(agent), c.id);
        }
        EXPECT_TRUE(Of::CommandLineJob(agent));
    }
}

// A refused id is logged cut to its field's length before it is shown, so two
// ids that differ only where their shown forms pass that length (inside an
// escape) still give two lines.
TYPED_TEST(CommandIdTest, RefusedIdsLogApartPastTheCut)
{
    using Of = CommandIdOf<TypeParam>;
    std::vector<std::string> lines;
    for (const char* last : {"\x01", "\x02"}) {
        const std::string sid = std::string(Of::c_longestId - 1, 'A') + last;
        Environment env;
        this->Sim().Reset();
        ctxtest::AddServerRecords();
        typename TypeParam::Agent agent;
        Of::Prepare(agent, this->event, Role::Restore, KY_APPTYPE_ORACLE);
        EXPECT_EQ(agent.GetCommandId(sid.c_str()), -1);
        for (const auto& line : this->Sim().Logs())
            if (line.text.find("cannot name a service") != std::string::npos)
                lines.push_back(line.text);
    }
    ASSERT_EQ(lines.size(), 2u);
    EXPECT_NE(lines[0], lines[1]);
    EXPECT_NE(lines[0].find(std::string(Of::c_longestId - 1, 'A') + "\\x01]"), std::string::npos) << lines[0];
}

TYPED_TEST(CommandIdTest, SwitchedOffByConfiguration)
{
    using Of = CommandIdOf<TypeParam>;
    Environment env(Vars{{"KyOraSID", "orcl"}});
    Of::Prepare(this->agent, this->event, Role::Restore, KY_APPTYPE_ORACLE);
    RegistryStore::Write("OracleAgent", "sSKIPSINGLEJOBID", "yes");
    EXPECT_EQ(this->agent.GetCommandId("orcl"), -1);
    EXPECT_EQ(Of::Id(this->agent), "");
    EXPECT_TRUE(Of::CommandLineJob(this->agent));
    RegistryStore::Write("OracleAgent", "sSKIPSINGLEJOBID", "no");
    EXPECT_EQ(this->agent.GetCommandId("orcl"), 0);
    EXPECT_EQ(Of::Id(this->agent), "ORCL");
}

TYPED_TEST(CommandIdTest, QueriesTheSessionOfThisProcess)
{
    using Of = CommandIdOf<TypeParam>;
    Environment env;
    sim::OraInfo().Answer(Of::c_processQuery, "U,4711");
    Of::Prepare(this->agent, this->event, Role::Backup, KY_APPTYPE_ORACLE);
    ASSERT_EQ(this->agent.GetCommandId("orcl"), 0);
    EXPECT_EQ(Of::Id(this->agent), Of::c_backupId);
    const auto init = this->Sim().CallsTo(call::OraInfoBase::Initialize0);
    ASSERT_EQ(init.size(), 1u);
    EXPECT_EQ(init[0].args, (std::vector<std::string>{"/u01/home", "orcl", "oracle"}));
    const auto runs = this->Sim().CallsTo(call::OraInfoBase::RunSql);
    ASSERT_EQ(runs.size(), 1u);
    EXPECT_EQ(runs[0].args[0], std::string(Of::c_processQuery) +
                                   " p, V$SESSION s WHERE p.ADDR = s.PADDR AND SPID = " + std::to_string(getpid()));
}

// The session query runs with the home, SID and user its tools' environment
// was filled with: one the fill refuses ends the command id there, with the
// fill's failure as the run's first error, and nothing reaches the
// information library (neither the refused values nor the process's
// unjudged environment). The older agent always ended so.
TYPED_TEST(CommandIdTest, ARefusedFillEndsTheQueryWithItsFailure)
{
    using Of = CommandIdOf<TypeParam>;
    const struct {
        const char* name;
        std::string home;
        const char* dbName;
        std::string failure;  // empty: the id is found
    } cases[] = {
        {"relative home", "u01/relative/db", "orcl",
         "Oracle home [u01/relative/db] not given to the Oracle tools: it is not an absolute path."},
        {"home .", ".", "orcl", "Oracle home [.] not given to the Oracle tools: it is not an absolute path."},
        {"home with a line break", "/u01/home\n/tmp/x", "orcl",
         "Oracle home [/u01/home\\x0A/tmp/x] not given to the Oracle tools: it holds a control byte."},
        {"SID with a slash", "/u01/home", "or/cl",
         "ORACLE_SID [or/cl] not given to the Oracle tools: it is not a plain name."},
        {"absolute home, plain SID", "/u01/home", "orcl", ""},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        Environment env;
        this->Sim().Reset();
        ctxtest::AddServerRecords();
        this->DescribeInstance(c.home);
        sim::OraInfo().Answer(Of::c_processQuery, "U,4711");
        typename TypeParam::Agent agent;
        Of::Prepare(agent, this->event, Role::Backup, KY_APPTYPE_ORACLE);
        const int rc = agent.GetCommandId(c.dbName);
        EXPECT_EQ(agent.m_firstErr, c.failure);
        EXPECT_EQ(rc, c.failure.empty() ? 0 : -1);
        EXPECT_EQ(this->Sim().Count(call::OraInfoBase::Initialize0), c.failure.empty() ? 1u : 0u);
        EXPECT_EQ(this->Sim().Count(call::OraInfoBase::RunSql), c.failure.empty() ? 1u : 0u);
        if (!c.failure.empty()) {
            EXPECT_NE(Of::Id(agent), Of::c_backupId);
        }
    }
}

// The session query through the fault sweep: each call it makes, the fill's
// among them, failed in turn ends without an id, or is absorbed.
TYPED_TEST(CommandIdTest, SessionQueryThroughTheFaultSweep)
{
    using Of = CommandIdOf<TypeParam>;
    FaultSweep sweep(
        [this] {
            ctxtest::AddServerRecords();
            this->DescribeInstance();
            sim::OraInfo().Answer(Of::c_processQuery, "U,4711");
        },
        [this] {
            Environment env;
            typename TypeParam::Agent agent;
            Of::Prepare(agent, this->event, Role::Backup, KY_APPTYPE_ORACLE);
            if (agent.GetCommandId("orcl") != 0)
                return SweepOutcome::Failure(agent.m_firstErr);
            return SweepOutcome::Success(Of::Id(agent));
        });
    if (TypeParam::c_newer)
        sweep.TolerateLoss(call::OraInfoBase::RunSql,
                           "a query that cannot run gives every channel of the session the id without its process id");
    EXPECT_GT(sweep.Run(), 0u);
}

// A read of the instance that fails ends without an id; the next try, with
// nothing failing, finds it.
TYPED_TEST(CommandIdTest, InstanceReadFailuresEndWithoutId)
{
    using Of = CommandIdOf<TypeParam>;
    const sim::CallName reads[] = {call::OracleInstance::getOracleHome, call::OracleInstance::getConnectUser,
                                   call::OracleInstance::getConnectPassword, call::OracleInstance::getOracleUser,
                                   call::OraInfoBase::Initialize0};
    Environment env;
    sim::OraInfo().Answer(Of::c_processQuery, "U,4711");
    Of::Prepare(this->agent, this->event, Role::Backup, KY_APPTYPE_ORACLE);
    for (const sim::CallName& read : reads) {
        SCOPED_TRACE(read.str());
        typename TypeParam::Agent fresh;
        Of::Prepare(fresh, this->event, Role::Backup, KY_APPTYPE_ORACLE);
        this->Sim().Fail(read);
        EXPECT_EQ(fresh.GetCommandId("orcl"), -1);
        EXPECT_NE(Of::Id(fresh), Of::c_backupId);
        this->ExpectArmedFaultsFired();
        this->Sim().ClearFaults();
    }
    EXPECT_EQ(this->agent.GetCommandId("orcl"), 0);
    EXPECT_EQ(Of::Id(this->agent), Of::c_backupId);
}

}  // namespace
