/*
 * Drives RecvArgsForCommandLine, the registration an argument-less agent run goes through, against
 * simulated Varnhub services seeded by Seed. Prepare sets up the context start-up leaves, with the
 * server, client name and host set and the type, subclient, fendral and job left at zero. State
 * flattens the fields the registration fills into one string so a whole result can be compared at
 * once. Cases cover lookup by instance or database name, RAC and SAP instances, restore and
 * cross-check modes, refused submissions, failed reads, negative lookup answers, and joining a
 * control agent's job through KY_COMMAND_ID. A FaultSweep runs the self-submitted backup with the
 * simulated calls failing in turn.
 */
#include <sys/stat.h>

#include <climits>
#include <sstream>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "net/CKyNetwork.h"
#include "sim/SimJobRequests.h"
#include "sim/SimRacClients.h"
#include "tests/agent/AgentTestSupport.h"
#include "tests/agentshared/ArgumentlessRun.h"
#include "tests/support/ChildProcess.h"
#include "tests/support/ControlAgentSession.h"
#include "tests/support/FaultSweep.h"
#include "util/standin/KyVirtualClock.h"

// A run that RMAN starts without arguments becomes a job the Varnhub server
// knows: its client, instance and command-line subclient are found by name,
// then it joins the control agent's job or submits a backup itself.
namespace {

typedef OraBaseContext C;

// Server name written to the registry and set on every prepared context.
const char* const c_commandLineVhName = "vh.example.com";
// Id of the command-line subclient Seed adds to the fixture's instance; a self-submitted backup
// ends up on it, giving appid 2:6.
const long c_commandLineSubclient = 6;
// Fendral id the registration settles on when the context starts with 0.
const long c_defaultFendral = 2;
const unsigned long long c_commandLineDataBackup = C::eJmBackup | C::eJmDataPhase;

class CommandLineJobTest : public AgentFixture {
protected:
    void SetUp() override
    {
        AgentFixture::SetUp();
        // Clears variables the registration reads: the RAC database name changes its error, the
        // token file can fail it, and the command id selects joining a control agent's job.
        unsetenv("KYOraRacDBName");
        unsetenv("KyVexcmdTokenFile");
        unsetenv("KY_COMMAND_ID");
    }
    void TearDown() override
    {
        unsetenv("KYOraRacDBName");
        unsetenv("ORA_RUN_DIR");
        AgentFixture::TearDown();
    }

    // The client with its Oracle instance and the instance's command-line
    // subclient; without a command id the run submits its own backup.
    void Seed(bool commandId = false)
    {
        SeedArgumentlessRun(RegistryRoot(), commandId);
        RegistryStore::Write("Base", "sClientName", "cl1");
        RegistryStore::Write("Base", "sVarnhubHostName", c_commandLineVhName);
        // Marks this subclient as the instance's command-line subclient, the one the registration
        // must pick.
        sim::AppMgr().AddSubclient(c_commandLineSubclient, c_instanceId).Set("commandLine", "1");
    }

    // An argument-less run's context as start-up leaves it.
    void Prepare(TestAgent& agent, unsigned long long mode)
    {
        // App type 0 and the zero ids below leave the type, subclient, fendral and job for the
        // registration to fill.
        GiveContext(agent, mode, 0);
        C& ctx = *agent.m_context;
        ctx.SetVHName(c_commandLineVhName);
        ctx.SetClientName("cl1");
        ctx.SetClientHostName("cl1.example.com");
        ctx.SetSubclientId(0);
        ctx.SetFendralId(0);
        ctx.SetJobId(0);
    }

    static std::string State(const TestAgent& agent)
    {
        const C& ctx = *agent.m_context;
        std::ostringstream state;
        // The mode is printed in hex, so expected strings carry it as hex digits.
        state << "type=" << ctx.GetAppType() << " instance=" << ctx.GetInstanceId()
              << " subclient=" << ctx.GetSubclientId() << " client=" << ctx.GetClientId()
              << " fendral=" << ctx.GetFendralId() << " job=" << ctx.GetJobId() << " streams=" << ctx.GetStreams()
              << std::hex << " mode=" << ctx.GetJobMode();
        return state.str();
    }

    // One sweep body. It prepares a fresh agent each run and turns a nonzero return into a failure
    // carrying the agent's first error.
    SweepOutcome SelfSubmitted()
    {
        TestAgent agent;
        Prepare(agent, c_commandLineDataBackup);
        if (agent.RecvArgsForCommandLine("orcl") != 0)
            return SweepOutcome::Failure(agent.m_firstErr);
        return SweepOutcome::Success(State(agent));
    }
};

TEST_F(CommandLineJobTest, BackupByInstanceNameSubmitsItsOwnJob)
{
    Seed();
    TestAgent agent;
    Prepare(agent, c_commandLineDataBackup);

    // The job id is the simulated first job id and the appid joins fendral and subclient as 2:6.
    // Exactly one backup is submitted with no token, and no backup-job client is initialised.
    ASSERT_EQ(agent.RecvArgsForCommandLine("orcl"), 0) << agent.m_firstErr;
    EXPECT_EQ(State(agent), "type=22 instance=7 subclient=6 client=2 fendral=2 job=" +
                                std::to_string(sim::SimJobRequests::c_firstJobId) + " streams=1 mode=40008001");
    EXPECT_STREQ(agent.m_fendralAppId, "2:6");
    EXPECT_EQ(agent.m_context->GetJMToken(), "jm-token");
    const auto submit = Sim().CallsTo(call::KYJobReq::submit);
    ASSERT_EQ(submit.size(), 1u);
    EXPECT_EQ(submit[0].args, (std::vector<std::string>{"backup 2:6 level 1 mType 0", "no token"}));
    EXPECT_EQ(Sim().Count(call::KYBkpJobClient::init), 0u);
}

TEST_F(CommandLineJobTest, InstanceFoundByDatabaseNameInUpperCase)
{
    Seed();
    // Instance 8 carries database name PRODDB and the agent is asked for proddb. The second
    // by-database-name lookup must carry the name in upper case.
    sim::AppMgr().AddInstance(8, c_clientId, KY_APPTYPE_ORACLE, "inst8").Set("databaseName", "PRODDB");
    sim::AppMgr().AddSubclient(9, 8).Set("commandLine", "1");
    TestAgent agent;
    Prepare(agent, c_commandLineDataBackup);

    ASSERT_EQ(agent.RecvArgsForCommandLine("proddb"), 0) << agent.m_firstErr;
    EXPECT_EQ(agent.m_context->GetInstanceId(), 8);
    EXPECT_EQ(agent.m_context->GetSubclientId(), 9);
    EXPECT_EQ(Sim().CallsTo(call::InstanceByName::getInstanceIdByDBName).at(1).args.at(2), "PRODDB");
}

TEST_F(CommandLineJobTest, OracleWinsOverMySqlOfTheSameName)
{
    Seed();
    // A MySQL instance with the same name on the same client must not be chosen over the Oracle
    // instance.
    sim::AppMgr().AddInstance(8, c_clientId, KY_APPTYPE_MYSQL, "orcl");
    TestAgent agent;
    Prepare(agent, c_commandLineDataBackup);
    ASSERT_EQ(agent.RecvArgsForCommandLine("orcl"), 0) << agent.m_firstErr;
    EXPECT_EQ(agent.m_context->GetAppType(), KY_APPTYPE_ORACLE);
    EXPECT_EQ(agent.m_context->GetInstanceId(), c_instanceId);
}

TEST_F(CommandLineJobTest, RacDatabaseOfThePhysicalClient)
{
    Seed();
    sim::AppMgr().AddClient(40, "racpseudo", "racpseudo.example.com");
    sim::AppMgr().AddInstance(70, 40, KY_APPTYPE_ORACLE_RAC, "racdb");
    sim::AppMgr().AddSubclient(71, 70).Set("commandLine", "1");
    // Maps the physical client and database racdb to pseudo-client 40 and instance 70. The
    // command-line appid is then asked for client 40, while the RAC client id stays the physical
    // client.
    sim::RacClients().Add(c_clientId, "racdb", 40, 70, 9);
    TestAgent agent;
    Prepare(agent, c_commandLineDataBackup);

    ASSERT_EQ(agent.RecvArgsForCommandLine("racdb"), 0) << agent.m_firstErr;
    EXPECT_EQ(agent.m_context->GetAppType(), KY_APPTYPE_ORACLE_RAC);
    EXPECT_EQ(agent.m_context->GetInstanceId(), 70);
    EXPECT_EQ(agent.m_context->GetSubclientId(), 71);
    EXPECT_EQ(agent.m_context->GetRacClientId(), c_clientId);
    EXPECT_EQ(Sim().CallsTo(call::CommandLineSubclient::getCommandLineAppId).at(0).args.at(1), "40");
}

TEST_F(CommandLineJobTest, UnknownDatabaseNamesTheInstanceToCreate)
{
    struct Case {
        const char* racDbName;
        const char* lastErr;
    };
    // Without KYOraRacDBName the message asks for an Oracle instance; with it, for a RAC instance
    // of the physical client. The first error is the same in both.
    const Case cases[] = {
        {nullptr, "Oracle instance[nosuch] for client[cl1.example.com] is  not found. Please create the Oracle "
                  "Instance in Varnhub"},
        {"racdb", "Oracle RAC instance[nosuch] for physical client[cl1.example.com] is  not found. Please create the "
                  "RAC Instance in Varnhub"}};
    Seed();
    for (const Case& c : cases) {
        SCOPED_TRACE(c.lastErr);
        // Set only for the second case; TearDown unsets it.
        if (c.racDbName)
            setenv("KYOraRacDBName", c.racDbName, 1);
        TestAgent agent;
        Prepare(agent, c_commandLineDataBackup);
        EXPECT_EQ(agent.RecvArgsForCommandLine("nosuch"), -1);
        EXPECT_STREQ(agent.m_lastErr, c.lastErr);
        EXPECT_EQ(std::string(agent.m_firstErr),
                  "instance[nosuch] for client[cl1.example.com] was not found for AppType=80.");
    }
}

TEST_F(CommandLineJobTest, RestoreAndCrossCheckOnlyFindTheClient)
{
    Seed();
    // Restore and cross-check resolve only the client. Type, instance and subclient stay 0, while
    // the client id, the default fendral and one stream are set, and nothing is submitted.
    for (unsigned long long mode :
         {static_cast<unsigned long long>(C::eJmRestore), static_cast<unsigned long long>(C::eJmCrossCheck)}) {
        TestAgent agent;
        Prepare(agent, mode);
        ASSERT_EQ(agent.RecvArgsForCommandLine("orcl"), 0) << agent.m_firstErr;
        EXPECT_EQ(agent.m_context->GetAppType(), 0);
        EXPECT_EQ(agent.m_context->GetInstanceId(), 0);
        EXPECT_EQ(agent.m_context->GetSubclientId(), 0);
        EXPECT_EQ(agent.m_context->GetClientId(), c_clientId);
        EXPECT_EQ(agent.m_context->GetFendralId(), c_defaultFendral);
        EXPECT_EQ(agent.m_context->GetStreams(), 1);
    }
    EXPECT_EQ(Sim().Count(call::KYJobReq::submit), 0u);
}

TEST_F(CommandLineJobTest, OscLogBackupToDiskNeedsNothing)
{
    Seed();
    TestAgent agent;
    // An OSC log backup to disk returns 0 without making any simulated call and leaves the context
    // exactly as Prepare set it.
    Prepare(agent, C::eJmBackup | C::eJmLogsPhase | C::eJmOscDiskBackup);
    const std::string before = State(agent);
    EXPECT_EQ(agent.RecvArgsForCommandLine("orcl"), 0);
    EXPECT_EQ(State(agent), before);
    EXPECT_TRUE(Sim().Calls().empty());
}

TEST_F(CommandLineJobTest, RefusedSubmissionsNameTheInstance)
{
    Seed();
    // Two refusals: submit fails with 7, or submit hands back job id 0. Both return -1; only the
    // first puts an error code before the instance text.
    for (bool withoutJob : {false, true}) {
        SCOPED_TRACE(withoutJob);
        TestAgent agent;
        Prepare(agent, c_commandLineDataBackup);
        if (withoutJob)
            sim::JobRequests().SetNextJobId(0);
        else
            Sim().Fail(call::KYJobReq::submit, 0, 7);
        EXPECT_EQ(agent.RecvArgsForCommandLine("orcl"), -1);
        const std::string expected = std::string(withoutJob ? "" : "Job submission failed with error 7") +
                                     " - Failed to submit Backup Job on Oracle instance[orcl] for client[cl1]";
        EXPECT_EQ(std::string(agent.m_lastErr), expected);
        EXPECT_EQ(std::string(agent.m_firstErr), "LastErr=[" + expected + "] fendralAppId=2:6.");
        // Removes the armed submit failure so the next case starts without it.
        Sim().ClearFaults();
    }
}

TEST_F(CommandLineJobTest, SelfSubmittedBackupThroughTheFaultSweep)
{
    // Each run reseeds the records before the body; the count Run returns must be above zero.
    FaultSweep sweep([this] { Seed(); }, [this] { return SelfSubmitted(); });
    EXPECT_GT(sweep.Run(), 0u);
}

// What the registration needs that cannot be read fails it, naming the read: a
// preset in its place would register the job under another type, client,
// instance or name, or submit it on another data path or as another user.
TEST_F(CommandLineJobTest, FailedReadsFailTheRegistration)
{
    const unsigned long long logBackup = C::eJmBackup | C::eJmLogsPhase;
    // bySubclient starts the registration from subclient 5, hence appid 2:5 in the messages. The
    // SAP arrangements add a SAP instance whose data home read is failed, and the last two name
    // files that do not exist.
    const auto bySubclient = [](TestAgent& agent) { agent.m_context->SetSubclientId(c_subclientId); };
    const auto sapOfTheSameName = [](TestAgent&) {
        sim::AppMgr().AddInstance(9, c_clientId, KY_APPTYPE_SAP_ORACLE, "orcl").Set("sapDataHome", "/sap/data");
    };
    const auto sapOnly = [](TestAgent&) {
        sim::AppMgr().AddInstance(9, c_clientId, KY_APPTYPE_SAP_ORACLE, "prd").Set("sapDataHome", "/sap/data");
        sim::AppMgr().AddSubclient(10, 9).Set("commandLine", "1");
    };
    const auto mediaParameters = [](TestAgent& agent) { agent.m_dataPath.m_mediaParamFile = "/nowhere/params"; };
    const auto tokenFile = [](TestAgent&) { setenv("KyVexcmdTokenFile", "/nowhere/token", 1); };
    struct Case {
        const char* name;
        std::function<void(TestAgent&)> arrange;
        unsigned long long mode;
        const char* dbName;
        const sim::CallName* call;  // null: nothing fails but the file
        const char* firstErr;
    };
    // clang-format off
    const Case cases[] = {
        {"subclient's type", bySubclient, c_commandLineDataBackup, "orcl", &call::ApplicationId::getAppType,
         "Query of the application type of appid [2:5] failed."},
        {"subclient's client", bySubclient, c_commandLineDataBackup, "orcl", &call::ApplicationId::getClient,
         "Query of the client of appid [2:5] failed."},
        {"subclient's client id", bySubclient, c_commandLineDataBackup, "orcl", &call::KYClient::getClientId,
         "Query of the client of appid [2:5] failed."},
        {"named client's id", nullptr, c_commandLineDataBackup, "orcl", &call::KYClient::getClientId,
         "Query of the client id of client=[cl1] failed."},
        {"instance by name", nullptr, c_commandLineDataBackup, "orcl", &call::InstanceByName::getInstanceId,
         "Error occurred for instance[orcl], client[cl1.example.com], AppType=22."},
        {"registered name", nullptr, c_commandLineDataBackup, "orcl", &call::Instance::getInstanceName,
         "Query of the name of instance [7] failed."},
        {"SAP or Oracle job", sapOfTheSameName, c_commandLineDataBackup, "orcl", &call::SAPInstance::getSAPDataHome,
         "SAP data home of instance[orcl] could not be read."},
        {"SAP inline log backup", sapOnly, logBackup, "prd", &call::SAPInstance::getSAPDataHome,
         "SAP data home of instance[prd] could not be read."},
        {"media parameters file", mediaParameters, c_commandLineDataBackup, "orcl", nullptr,
         "Media parameters file [/nowhere/params] could not be read for fendralAppId=2:6."},
        {"token file", tokenFile, c_commandLineDataBackup, "orcl", nullptr,
         "Token file [/nowhere/token] gave no user token for fendralAppId=2:6."},
    };
    // clang-format on
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Sim().Reset();
        Seed();
        TestAgent agent;
        Prepare(agent, c.mode);
        if (c.arrange)
            c.arrange(agent);
        // Arms a failure of the named call at occurrence 1; cases without a call fail only through
        // their missing file.
        if (c.call)
            Sim().Fail(*c.call, 1);
        // No case may reach submission, and every armed fault must actually have fired.
        EXPECT_EQ(agent.RecvArgsForCommandLine(c.dbName), -1);
        EXPECT_EQ(std::string(agent.m_firstErr), c.firstErr);
        EXPECT_EQ(Sim().Count(call::KYJobReq::submit), 0u);
        ExpectArmedFaultsFired();
        // Unsets the token file variable the last case sets so later cases and tests do not
        // inherit it.
        unsetenv("KyVexcmdTokenFile");
    }
}

// A lookup by name answers a negative value, whichever, when its query
// failed: any such answer ends the search as -1 does. Taken for "not found",
// it would let the search go on to another way or application type and
// register the job under what it finds there.
TEST_F(CommandLineJobTest, AnyNegativeAnswerOfALookupEndsTheSearch)
{
    const char* const c_failedFor = "Error occurred for instance[orcl], client[cl1.example.com], AppType=";
    const struct {
        const char* name;
        const sim::CallName* call;
        int occurrence;
        std::string firstErr;
    } lookups[] = {
        {"by name for Oracle", &call::InstanceByName::getInstanceId, 1, std::string(c_failedFor) + "22."},
        {"by name for SAP for Oracle", &call::InstanceByName::getInstanceId, 2, std::string(c_failedFor) + "61."},
        {"by database name for SAP for Oracle", &call::InstanceByName::getInstanceIdByDBName, 1,
         std::string(c_failedFor) + "61."},
        {"by database name in upper case", &call::InstanceByName::getInstanceIdByDBName, 2,
         std::string(c_failedFor) + "61."},
    };
    for (const auto& lookup : lookups) {
        // -1, -2 and INT_MIN each stand for a failed query and must all end the search the same
        // way.
        for (const long long answer : {-1LL, -2LL, static_cast<long long>(INT_MIN)}) {
            SCOPED_TRACE(std::string(lookup.name) + " answering " + std::to_string(answer));
            Sim().Reset();
            Seed();
            TestAgent agent;
            Prepare(agent, c_commandLineDataBackup);
            // Makes the chosen occurrence of this lookup answer the negative value.
            Sim().Fail(*lookup.call, lookup.occurrence, answer);
            EXPECT_EQ(agent.RecvArgsForCommandLine("orcl"), -1);
            EXPECT_EQ(std::string(agent.m_firstErr), lookup.firstErr);
            // The search must stop before the RAC client lookup and before any submit.
            EXPECT_EQ(Sim().Count(call::GetRacClientInstanceId), 0u);
            EXPECT_EQ(Sim().Count(call::KYJobReq::submit), 0u);
            ExpectArmedFaultsFired();
        }
    }
}

TEST_F(CommandLineJobTest, CommandIdJobJoinsTheControlAgentsJob)
{
    // Creates the directory ORA_RUN_DIR names and the temporary directory before the command-id
    // run.
    const std::string runDir = TempDir() + "/run";
    ASSERT_EQ(mkdir(runDir.c_str(), 0700), 0);
    setenv("ORA_RUN_DIR", runDir.c_str(), 1);
    mkdir((TempDir() + "/temp").c_str(), 0700);
    Seed(true);
    setenv("KY_COMMAND_ID", "orcl_data_1", 1);
    // A peer control agent answers for ORCL_DATA_1 with job 5001 and channel 1, while the
    // environment holds the id in lower case.
    const auto peer = controlagent::StartPeer("ORCL_DATA_1", 5001, 1);
    // The virtual clock is on only around the registration call and is switched off straight
    // after.
    KyVirtualClock::Enable();
    TestAgent agent;
    Prepare(agent, c_commandLineDataBackup);
    // A stale token is set to show that joining clears it rather than keeping it.
    agent.m_context->SetJMToken("stale");
    const int result = agent.RecvArgsForCommandLine("orcl");
    KyVirtualClock::Disable();
    unsetenv("KY_COMMAND_ID");

    EXPECT_EQ(result, 0) << agent.m_firstErr;
    EXPECT_EQ(agent.m_context->GetRunStatus(), eRunStatusCommandId);
    EXPECT_EQ(agent.m_context->GetJobId(), 5001);
    EXPECT_EQ(agent.m_context->GetJMToken(), "");
    EXPECT_EQ(agent.m_channelNumber, 1);
    EXPECT_EQ(Sim().Count(call::KYJobReq::submit), 0u);
    // The test deletes the object the join stored in m_kysOASBT2 and nulls the pointer; the peer
    // must then finish successfully.
    delete agent.m_kysOASBT2;
    agent.m_kysOASBT2 = nullptr;
    EXPECT_TRUE(peer->Wait().Succeeded());
}

}  // namespace
