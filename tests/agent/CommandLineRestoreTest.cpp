/*
 * Tests InitializeCLRestore on a TestAgent against the simulator. Each test seeds the registry
 * through Seed, gives the agent a restore context through Prepare and runs it. It then checks the
 * context's job id, instance, client and run status, the first error, and the recorded calls to
 * initThirdParty2 and submit. The fixture unsets the token-file, SID and command-id variables
 * before each test, and the token file and ORA_RUN_DIR after it, so a value left in the
 * environment cannot steer the next test's request. In the command-id test a peer process answers
 * the job id, and no request is submitted.
 */
#include <sys/stat.h>

#include <cstring>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "appmgr/KYAppType.h"
#include "jobmgr/KYRstRequest.h"
#include "net/CKyNetwork.h"
#include "sim/SimJobRequests.h"
#include "tests/agent/AgentTestSupport.h"
#include "tests/agentshared/ArgumentlessRun.h"
#include "tests/support/ChildProcess.h"
#include "tests/support/ControlAgentSession.h"
#include "tests/support/FaultSweep.h"
#include "util/standin/KyVirtualClock.h"

// A restore that RMAN starts: the context is completed from the subclient's
// source, then the run joins the control agent's job or submits a
// third-party restore request itself.
namespace {

typedef OraBaseContext C;

// The hub name goes both into the context and into the registry as sVarnhubHostName. It is the
// first argument of initThirdParty2 and the Server=[...] in the expected errors.
const char* const c_restoreVhName = "vh.example.com";
// The job id the peer control process answers in the command-id test; any value above 0 counts
// there as a job.
const long long c_controlJobId = 5001;

class CommandLineRestoreTest : public AgentFixture {
protected:
    void SetUp() override
    {
        AgentFixture::SetUp();
        // Cleared before each test so that a value from the shell running the tests cannot pick
        // the token or turn the run into a command-id restore.
        unsetenv("KyVexcmdTokenFile");
        unsetenv("KyOraSID");
        unsetenv("KY_COMMAND_ID");
    }
    void TearDown() override
    {
        // Tests set these two; clearing them here keeps them out of the next test even when an
        // assertion ended this one early.
        unsetenv("KyVexcmdTokenFile");
        unsetenv("ORA_RUN_DIR");
        AgentFixture::TearDown();
    }

    // The records a restore starts from; without a command id the run makes a
    // third-party request.
    void Seed(bool commandId = false)
    {
        // With commandId false the seeded run has no command id, so InitializeCLRestore makes the
        // third-party request. "cl1" is the client that a context without one takes, and it fills
        // both client arguments of initThirdParty2.
        SeedArgumentlessRun(RegistryRoot(), commandId);
        RegistryStore::Write("Base", "sClientName", "cl1");
        RegistryStore::Write("Base", "sVarnhubHostName", c_restoreVhName);
    }

    void Prepare(TestAgent& agent, KYAppType appType = KY_APPTYPE_ORACLE)
    {
        // Instance id 0 leaves the instance to be read from the subclient's source; the tests
        // expect c_instanceId afterwards.
        GiveContext(agent, C::eJmRestore, appType);
        agent.m_context->SetVHName(c_restoreVhName);
        agent.m_context->SetInstanceId(0);
    }

    // The ofstream is a temporary that is closed at the end of its statement, so the file is
    // complete before the path is returned.
    std::string WriteFile(const std::string& name, const std::string& content)
    {
        const std::string path = TempDir() + "/" + name;
        std::ofstream(path) << content;
        return path;
    }

    // One third-party run for the fault sweep. A failure carries m_firstErr; a success carries the
    // job, instance, client and run status as one text.
    SweepOutcome ThirdParty()
    {
        TestAgent agent;
        Prepare(agent);
        if (agent.InitializeCLRestore() != 0)
            return SweepOutcome::Failure(agent.m_firstErr);
        const C& ctx = *agent.m_context;
        std::ostringstream state;
        state << "job=" << ctx.GetJobId() << " instance=" << ctx.GetInstanceId() << " client=" << ctx.GetClientName()
              << " status=" << ctx.GetRunStatus();
        return SweepOutcome::Success(state.str());
    }
};

TEST_F(CommandLineRestoreTest, ThirdPartyRequestNamesTheSourceAndTakesItsJob)
{
    Seed();
    sim::JobRequests().SetNextJobId(777);
    TestAgent agent;
    Prepare(agent);
    // An empty client name makes the run take "cl1" from the seeded registry.
    agent.m_context->SetClientName("");

    ASSERT_EQ(agent.InitializeCLRestore(), 0) << agent.m_firstErr;
    const C& ctx = *agent.m_context;
    EXPECT_EQ(ctx.GetJobId(), 777);
    EXPECT_EQ(ctx.GetInstanceId(), c_instanceId);
    // A context without a client takes this host's client.
    EXPECT_EQ(ctx.GetClientName(), "cl1");
    EXPECT_EQ(ctx.GetRacClientId(), 0u);
    // The third-party path leaves the run status unknown; only the command-id run sets
    // eRunStatusCommandId.
    EXPECT_EQ(ctx.GetRunStatus(), eRunStatusUnknown);
    // Exactly one request is made. Its arguments are the hub, the source client and the client
    // (both "cl1"), the instance name, the backup set name and the application type as text.
    const auto init = Sim().CallsTo(call::KYRstRequest::initThirdParty2);
    ASSERT_EQ(init.size(), 1u);
    EXPECT_EQ(init[0].args, (std::vector<std::string>{c_restoreVhName, "cl1", "cl1", DefaultOracleInstanceName,
                                                      DefaultBackupSetName, "22"}));
    // With no token file, the second argument of submit is "no token".
    EXPECT_EQ(Sim().CallsTo(call::KYJobReq::submit).at(0).args.at(1), "no token");
}

TEST_F(CommandLineRestoreTest, RequestNamesByApplicationType)
{
    struct Case {
        KYAppType type;
        const char* instance;
        const char* backupSet;
        const char* appType;
    };
    // The first case passes type 0 and gets the same names and "22" as Oracle in the first test.
    // RAC and MySQL take "orcl", and only MySQL takes the dummy backup set.
    const Case cases[] = {{0, DefaultOracleInstanceName, DefaultBackupSetName, "22"},
                          {KY_APPTYPE_SAP_ORACLE, DefaultSAPInstanceName, DefaultBackupSetName, "61"},
                          {KY_APPTYPE_ORACLE_RAC, "orcl", DefaultBackupSetName, "80"},
                          {KY_APPTYPE_MYSQL, "orcl", DefaultDummyBackupSetName, "104"}};
    // Seeded once, so calls pile up over the cases; each case therefore reads the newest request
    // with back().
    Seed();
    for (const Case& c : cases) {
        SCOPED_TRACE(c.appType);
        TestAgent agent;
        Prepare(agent, c.type);
        ASSERT_EQ(agent.InitializeCLRestore(), 0) << agent.m_firstErr;
        const auto args = Sim().CallsTo(call::KYRstRequest::initThirdParty2).back().args;
        EXPECT_EQ(args[3], c.instance);
        EXPECT_EQ(args[4], c.backupSet);
        EXPECT_EQ(args[5], c.appType);
    }
}

TEST_F(CommandLineRestoreTest, TokenFileOfTheMediaParametersWins)
{
    Seed();
    // Both token files hold text ending in "secret", so the last check finds neither token's
    // content in the log.
    const std::string mediaToken = WriteFile("media.token", "media-secret\n");
    const std::string envToken = WriteFile("env.token", "env-secret\n");
    setenv("KyVexcmdTokenFile", envToken.c_str(), 1);
    TestAgent agent;
    Prepare(agent);
    agent.m_dataPath.m_mediaParamFile =
        WriteFile("media.params", "storagePolicy = sp1\ntokenFile = " + mediaToken + "\n");

    ASSERT_EQ(agent.InitializeCLRestore(), 0) << agent.m_firstErr;
    const auto submit = Sim().CallsTo(call::KYJobReq::submit).at(0).args;
    // "storagePolicy = sp1" in the media parameters shows up in the first submit argument as
    // "datapath sp1".
    EXPECT_NE(submit.at(0).find("datapath sp1"), std::string::npos);
    EXPECT_EQ(submit.at(1), "token");
    EXPECT_FALSE(Sim().HasLog("secret"));
}

TEST_F(CommandLineRestoreTest, FailuresAreRecordedAndRaised)
{
    struct Case {
        sim::CallName call;
        const char* text;
    };
    const Case cases[] = {
        {call::KYClient::getClientName, "KYClient::getShortName failed for ClientId =2."},
        {call::KYClient::getNetworkHostname,
         "KYClient::getNetworkHostName for the srcClientName=[cl1] could not be retrieved.."},
        {call::KYRstRequest::initThirdParty2, "request.initThirdParty2() failed for Server=[vh.example.com]"},
        {call::KYJobReq::submit, "request.submit() failed for Server=[vh.example.com] SourceClientName=[cl1]"}};
    Seed();
    for (const Case& c : cases) {
        SCOPED_TRACE(c.call.str());
        TestAgent agent;
        Prepare(agent);
        // Arms one failing call per case; ClearFaults after it keeps the next case from failing on
        // the same call.
        Sim().Fail(c.call);
        EXPECT_EQ(agent.InitializeCLRestore(), -1);
        // find returning 0 means the expected text starts the first error; more may follow it.
        EXPECT_EQ(std::string(agent.m_firstErr).find(c.text), 0u) << agent.m_firstErr;
        Sim().ClearFaults();
    }
}

TEST_F(CommandLineRestoreTest, SubmissionWithoutJobIsAFailure)
{
    Seed();
    // A submit that answers job id 0 fails the run even though submit itself reported no failure.
    sim::JobRequests().SetNextJobId(0);
    TestAgent agent;
    Prepare(agent);
    EXPECT_EQ(agent.InitializeCLRestore(), -1);
    EXPECT_STREQ(agent.m_firstErr, "request object failed to return correct jobID.");
}

TEST_F(CommandLineRestoreTest, OscSubclientStandsInForAMissingSubclient)
{
    Seed();
    TestAgent agent;
    Prepare(agent);
    // With subclient id 0 and the OSC sweep's subclient set, the run takes c_subclientId and reads
    // the instance through it.
    agent.m_context->SetSubclientId(0);
    agent.m_context->GetOscLogBackupSweepObj().m_oscSubclientId = c_subclientId;
    ASSERT_EQ(agent.InitializeCLRestore(), 0) << agent.m_firstErr;
    EXPECT_EQ(agent.m_context->GetSubclientId(), c_subclientId);
    EXPECT_EQ(agent.m_context->GetInstanceId(), c_instanceId);
}

TEST_F(CommandLineRestoreTest, ThirdPartyRestoreThroughTheFaultSweep)
{
    FaultSweep sweep([this] { Seed(); }, [this] { return ThirdParty(); });
    // getClientId is declared tolerated, with the reason given; the test only asks that Run
    // returns more than 0.
    sweep.Tolerate(call::KYClient::getClientId, "the client id only names a failure");
    EXPECT_GT(sweep.Run(), 0u);
}

// The source that the context's subclient names must be read whole: a request
// without it restores from a source the job did not name. A named data path or
// user that cannot be read fails the request as well.
TEST_F(CommandLineRestoreTest, FailedReadsFailTheRequest)
{
    struct Case {
        const char* name;
        const sim::CallName* call;  // null: nothing fails but the file
        const char* mediaParamFile;
        const char* tokenFile;
        const char* firstErr;
    };
    // clang-format off
    const Case cases[] = {
        {"subclient's client", &call::ApplicationId::getClient, "", nullptr,
         "Query of the client of appid [1:5] failed."},
        {"subclient's instance", &call::ApplicationId::getInstance, "", nullptr,
         "Query of the instance of appid [1:5] failed."},
        {"instance name", &call::Instance::getInstanceName, "", nullptr,
         "Query of the instance of appid [1:5] failed."},
        {"instance id", &call::Instance::getInstanceId, "", nullptr,
         "Query of the instance of appid [1:5] failed."},
        {"media parameters file", nullptr, "/nowhere/params", nullptr,
         "Media parameters file [/nowhere/params] could not be read for Server=[vh.example.com] "
         "Instance=[DefaultInstanceName]."},
        {"token file", nullptr, "", "/nowhere/token",
         "Token file [/nowhere/token] gave no user token for Server=[vh.example.com] "
         "Instance=[DefaultInstanceName]."},
    };
    // clang-format on
    for (const Case& c : cases) {
        // Reset clears the previous case's calls and faults, so Seed has to run again before each
        // case.
        SCOPED_TRACE(c.name);
        Sim().Reset();
        Seed();
        TestAgent agent;
        Prepare(agent);
        agent.m_dataPath.m_mediaParamFile = c.mediaParamFile;
        // The token file is set only for its own case and is unset at the end of the loop, so
        // later cases run without one.
        if (c.tokenFile)
            setenv("KyVexcmdTokenFile", c.tokenFile, 1);
        if (c.call)
            Sim().Fail(*c.call, 1);
        EXPECT_EQ(agent.InitializeCLRestore(), -1);
        EXPECT_EQ(std::string(agent.m_firstErr), c.firstErr);
        // No case gets as far as submitting a request.
        EXPECT_EQ(Sim().Count(call::KYJobReq::submit), 0u);
        ExpectArmedFaultsFired();
        unsetenv("KyVexcmdTokenFile");
    }
}

// A command-id restore joins the control agent's job, which a peer process
// answers; a job id of 0 is no job.
TEST_F(CommandLineRestoreTest, CommandIdRestoreJoinsTheControlAgentsJob)
{
    // The run directory must be new, since mkdir has to succeed, and ORA_RUN_DIR points the run at
    // it. The temp folder may already exist, so its mkdir is not checked.
    const std::string runDir = TempDir() + "/run";
    ASSERT_EQ(mkdir(runDir.c_str(), 0700), 0);
    setenv("ORA_RUN_DIR", runDir.c_str(), 1);
    mkdir((TempDir() + "/temp").c_str(), 0700);
    // Seed(true) gives the run a command id, so it joins the control agent's job instead of making
    // a third-party request.
    Seed(true);
    // With a token file the start request carries no user part.
    setenv("KyVexcmdTokenFile", WriteFile("jm.token", "tok\n").c_str(), 1);
    // One pass answers a real job id and one answers 0, which the run takes as no job.
    for (long long answered : {c_controlJobId, 0LL}) {
        SCOPED_TRACE(answered);
        // Removed before each peer starts, so the second pass does not meet what the first left
        // behind.
        std::filesystem::remove(TempDir() + "/temp/ORCL");
        const auto peer = controlagent::StartPeer("ORCL", answered, 1);
        // The virtual clock is on only while InitializeCLRestore runs.
        KyVirtualClock::Enable();
        TestAgent agent;
        Prepare(agent);
        const int result = agent.InitializeCLRestore();
        KyVirtualClock::Disable();
        EXPECT_EQ(agent.m_context->GetRunStatus(), eRunStatusCommandId);
        // The context takes the answered id even when it is 0.
        EXPECT_EQ(agent.m_context->GetJobId(), answered);
        if (answered > 0) {
            EXPECT_EQ(result, 0) << agent.m_firstErr;
        } else {
            EXPECT_EQ(result, -1);
            EXPECT_STREQ(agent.m_firstErr, "Failed to get job id from control proc .");
        }
        // Neither pass makes a third-party request.
        EXPECT_EQ(Sim().CallsTo(call::KYRstRequest::initThirdParty2).size(), 0u);
        // The object is deleted and the pointer nulled before the test waits on the peer, which
        // must exit with success.
        delete agent.m_kysOASBT2;
        agent.m_kysOASBT2 = nullptr;
        EXPECT_TRUE(peer->Wait().Succeeded());
    }
}

}  // namespace
