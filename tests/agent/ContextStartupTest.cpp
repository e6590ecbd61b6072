#include <cstring>
#include <functional>
#include <string>

#include "tests/agent/AgentTestSupport.h"
#include "util/KyTime.h"

// What only the newer agent does at start-up; the shared start-up runs over
// both agents in tests/agentshared/StartupTest.cpp.
namespace {

typedef OraBaseContext C;

const char* const c_agentSection = "OracleAgent";
const char* const c_configuredVH = "vh.example.com";

class ContextStartupTest : public AgentFixture {
protected:
    // A job-manager backup with the fixture's context, basic initialisation
    // unless a test asks for more.
    int Start(TestAgent& agent, Words& words, unsigned long long callerMode = 0,
              ContextInitType_t initType = eContextInitBasic, char* dbName = nullptr, bool logs = false,
              uint32_t copyPrecedence = 0)
    {
        return agent.Initialize1(words.argc(), words.argv(), nullptr, "oraagent", 1, initType, dbName, logs, callerMode,
                                 copyPrecedence);
    }
};

// A run the newer agent starts as an executable waits longer unless the
// configuration says otherwise; the shared values run over both agents.
TEST_F(ContextStartupTest, ExecutableRunWaitsLongerByDefault)
{
    Words commandLine{"agent"};
    TestAgent byDefault;
    GiveContext(byDefault, C::eJmBackup);
    ASSERT_EQ(Start(byDefault, commandLine, C::eJmExecutableMode), 0);
    EXPECT_EQ(byDefault.m_totalBytesDiff, 524288000);
    EXPECT_EQ(byDefault.m_secondsToWait, 120);

    RegistryStore::Write(c_agentSection, "sBYTESDIFFMBS", "0");
    RegistryStore::Write(c_agentSection, "ORA_SECONDS_TO_WAIT", "0");
    TestAgent configured;
    GiveContext(configured, C::eJmBackup);
    ASSERT_EQ(Start(configured, commandLine, C::eJmExecutableMode), 0);
    EXPECT_EQ(configured.m_totalBytesDiff, 0);
    EXPECT_EQ(configured.m_secondsToWait, 0);
}

TEST_F(ContextStartupTest, CommandLineRunTakesItsDatabaseNameAndPhase)
{
    struct Case {
        const char* name;
        const char* oraSid;         // null: unset
        const char* mySqlInstance;  // null: unset
        bool logs;
        const char* expectedName;
        unsigned long long phase;
    } cases[] = {
        {"sixteen characters", "ABCDEFGHIJKLMNOP", nullptr, false, "ABCDEFGHIJKLMNOP", C::eJmDataPhase},
        {"seventeen characters", "ABCDEFGHIJKLMNOPQ", nullptr, true, "orcl", C::eJmLogsPhase},
        {"unset", nullptr, nullptr, true, "orcl", C::eJmLogsPhase},
        {"mysql instance wins", "SID1", "mysql1", false, "mysql1", C::eJmDataPhase},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        c.oraSid ? setenv("KyOraSID", c.oraSid, 1) : unsetenv("KyOraSID");
        c.mySqlInstance ? setenv("KyMySQLSBTInstance", c.mySqlInstance, 1) : unsetenv("KyMySQLSBTInstance");
        char dbName[OraAgentBase20::c_dbNameSize] = "orcl";
        TestAgent agent;
        GiveContext(agent, 0);
        Words words{"agent"};
        ASSERT_EQ(Start(agent, words, C::eJmBackup | C::eJmExecutableMode, eContextInitBasic, dbName, c.logs), 0);
        EXPECT_STREQ(dbName, c.expectedName);
        EXPECT_EQ(Ctx(agent).GetRunStatus(), eRunStatusCommandLine);
        EXPECT_EQ(Ctx(agent).GetJobMode() & (C::eJmDataPhase | C::eJmLogsPhase), c.phase);
        EXPECT_EQ(agent.m_secondsToWait, 120);
    }
    unsetenv("KyOraSID");
    unsetenv("KyMySQLSBTInstance");
}

TEST_F(ContextStartupTest, ExecutableModeSkipsClientLookupsAndCommandLineFlow)
{
    setenv("KySrcClient", "cl1", 1);
    TestAgent agent;
    GiveContext(agent, 0);
    Words words{"agent"};
    ASSERT_EQ(Start(agent, words, C::eJmBackup | C::eJmExecutableMode), 0);
    unsetenv("KySrcClient");
    EXPECT_EQ(Sim().Count(sim::call::GetHostName), 0u);
    EXPECT_EQ(Sim().Count(sim::call::KYClient::lookup), 0u);
    EXPECT_EQ(Ctx(agent).GetClientHostName(), "");
    EXPECT_STREQ(agent.m_firstErr, "");
}

// An argument-less run goes through the command-line job flow: here its
// instance has no command-line subclient, so the backup it submits itself
// names no application.
TEST_F(ContextStartupTest, CommandLineRunGoesThroughTheCommandLineJobFlow)
{
    TestAgent agent;
    GiveContext(agent, 0);
    Words words{"agent"};
    char dbName[OraAgentBase20::c_dbNameSize] = "orcl";
    EXPECT_EQ(Start(agent, words, C::eJmBackup, eContextInitBasic, dbName), -1);
    EXPECT_STREQ(agent.m_firstErr, "app.init for fendralAppId=1:0 failed.");
    EXPECT_EQ(Ctx(agent).GetRunStatus(), eRunStatusCommandLine);
    EXPECT_EQ(Ctx(agent).GetInstanceId(), c_instanceId);
}

TEST_F(ContextStartupTest, SourceClientOfACommandLineRun)
{
    Sim().Fail(sim::call::KYClient::lookup);
    setenv("KySrcClient", "cl1", 1);
    TestAgent agent;
    GiveContext(agent, 0);
    Words words{"agent"};
    EXPECT_EQ(Start(agent, words, C::eJmBackup), -1);
    unsetenv("KySrcClient");
    EXPECT_EQ(Ctx(agent).GetClientName(), "cl1");
    EXPECT_STREQ(agent.m_firstErr, "client=cl1 lookup failed..");
    EXPECT_TRUE(Sim().HasLog("HostName for the client=cl1 could not be retrieved."));
}

TEST_F(ContextStartupTest, ArgumentLessRunKeepsTheSapBackupFileName)
{
    TestAgent agent;
    GiveContext(agent, 0);
    ASSERT_EQ(agent.Initialize1(0, nullptr, nullptr, "piece_0042", 1, eContextInitBasic, nullptr, false,
                                C::eJmBackup | C::eJmExecutableMode, 0),
              0);
    EXPECT_STREQ(sap_backup_filename, "piece_0042");
    // The focus client stands in for the missing words.
    EXPECT_EQ(Ctx(agent).GetClientName(), "cl1");
}

// The newer agent takes the control host from "-mhn" as well, as a mangled
// name; the older one keeps the word after "-hn" as it is.
TEST_F(ContextStartupTest, ControlHostFromTheWordAfterMhnOrHn)
{
    struct Case {
        Words words;
        std::string expected;
    } cases[] = {
        {{"agent", "BACKUP", "-mhn", "cl1"}, "cl1*cl1.example.com*7010*7012"},
        {{"agent", "BACKUP", "-hn", "cl1.example.com", "-mhn", "other"}, "cl1*cl1.example.com*7010*7012"},
        // Without a control host the local client controls the job.
        {{"agent", "BACKUP"}, "cl1*cl1.example.com*7010*7012"},
        {{"agent", "BACKUP", "-hn", "unknown"}, ""},
    };
    for (auto& c : cases) {
        TestAgent agent;
        GiveContext(agent, C::eJmBackup);
        ASSERT_EQ(Start(agent, c.words), 0);
        EXPECT_EQ(Ctx(agent).GetCtrlClientName(), c.expected);
    }
}

// The newer agent fails the event set-up without a first error; the older
// one names it.
TEST_F(ContextStartupTest, DebugRunNeedsTheInstallDirectory)
{
    setenv("ORA_HOME_DIR", ("/" + std::string(600, 'h')).c_str(), 1);
    TestAgent agent;
    agent.m_debug = true;
    GiveContext(agent, C::eJmBackup);
    Words words{"agent", "BACKUP"};
    EXPECT_EQ(agent.InitEventArgs(words.argc(), words.argv(), nullptr, "oraagent", 1, 0, eContextInitBasic), -1);
    EXPECT_STREQ(agent.m_firstErr, "");
}

TEST_F(ContextStartupTest, CallersEventObjectIsUsedAsItIs)
{
    EvEvent callers;
    TestAgent agent;
    GiveContext(agent, C::eJmBackup);
    Words words{"agent", "BACKUP"};
    ASSERT_EQ(agent.InitEventArgs(words.argc(), words.argv(), &callers, "oraagent", 1, 0, eContextInitBasic), 0);
    EXPECT_EQ(agent.m_event, &callers);
    EXPECT_EQ(Sim().Count(sim::call::EvEvent::initialize), 0u);
}

// Failures only the newer agent has: its event object is its own to
// initialise, and its derived agent's words are read apart.
TEST_F(ContextStartupTest, StartUpFailures)
{
    struct FailingAgent : TestAgent {
        int ParseAgentSpecificArgs(int, char**) override { return -1; }
    };
    struct Case {
        const char* name;
        std::function<void()> arrange;
        Words words;
        int expected;
        const char* firstErr;
        const char* log;  // a line the failure leaves
    } cases[] = {
        {"event object",
         [this] { Sim().Fail(sim::call::EvEvent::initialize); },
         {"agent", "BACKUP"},
         -1,
         "failed to initialize events.",
         nullptr},
        {"agent's own words only logged",
         [] {},
         {"agent", "BACKUP"},
         0,
         "",
         "ParseAgentSpecificArgs returned KY_ORA_ERROR"},
    };
    for (auto& c : cases) {
        SCOPED_TRACE(c.name);
        Sim().Reset();
        RegistryStore::Write("Base", "sVarnhubHostName", c_configuredVH);
        c.arrange();
        FailingAgent agent;
        GiveContext(agent, C::eJmBackup);
        EXPECT_EQ(Start(agent, c.words), c.expected);
        EXPECT_STREQ(agent.m_firstErr, c.firstErr);
        if (c.log) {
            EXPECT_TRUE(Sim().HasLog(c.log));
        }
    }
}

TEST_F(ContextStartupTest, ContextInitialisation)
{
    struct FailingContext : TestContext {
        TAVError Initialize(ContextInitType_t type) override
        {
            kinds.push_back(type);
            return TAVError(true);
        }
        std::vector<ContextInitType_t> kinds;
    };
    struct BrowserAgent : TestAgent {
        TAVError InitializeBrowser() override
        {
            ++browserCalls;
            return TAVError(true);
        }
        int browserCalls = 0;
    };
    const auto giveFailing = [](BrowserAgent& agent, unsigned long long jobMode) {
        auto* failing = new FailingContext();
        failing->AllocateContextPrivate();
        failing->SetJobMode(jobMode);
        agent.m_context.reset(failing);
        return failing;
    };
    // A failing initialisation fails start-up without a pending reason.
    {
        BrowserAgent agent;
        FailingContext* const failing = giveFailing(agent, C::eJmBackup);
        Words words{"agent", "BACKUP"};
        EXPECT_EQ(Start(agent, words, 0, eContextInitFull), -1);
        EXPECT_STREQ(agent.m_firstErr, "Initializing context failed.");
        EXPECT_EQ(failing->kinds, std::vector<ContextInitType_t>{eContextInitFull});
        EXPECT_EQ(agent.browserCalls, 0);
    }
    // Auto-discovery asks only for a basic initialisation and ignores its answer.
    {
        BrowserAgent agent;
        FailingContext* const failing = giveFailing(agent, C::eJmAutoDiscover);
        Words words{"agent", "DISCOVER"};
        EXPECT_EQ(Start(agent, words, 0, eContextInitFull), 0);
        EXPECT_EQ(failing->kinds, std::vector<ContextInitType_t>{eContextInitBasic});
        EXPECT_EQ(agent.browserCalls, 0);
    }
    // A full initialisation prepares the browser; its failure is only logged.
    {
        BrowserAgent agent;
        GiveContext(agent, C::eJmBackup);
        Ctx(agent).MarkInitialized();
        Words words{"agent", "BACKUP"};
        EXPECT_EQ(Start(agent, words, 0, eContextInitFull), 0);
        EXPECT_EQ(agent.browserCalls, 1);
        EXPECT_TRUE(Sim().HasLog("Browser initialize failed"));
    }
}

TEST_F(ContextStartupTest, NoContextFailsStartUp)
{
    TestAgent agent;
    Words words{"agent", "BACKUP", "?"};
    EXPECT_EQ(Start(agent, words), -1);
    EXPECT_FALSE(agent.m_context);
    EXPECT_STREQ(agent.m_firstErr, "InitEventArgs failed.");
    EXPECT_TRUE(Sim().HasLog("CreateContext failed"));
}

TEST_F(ContextStartupTest, FinalizeReleasesTheJobObjectOnce)
{
    {
        TestAgent agent;
        GiveContext(agent, C::eJmBackup);
        Ctx(agent).SetVHName(c_configuredVH);
        ASSERT_EQ(agent.JobObjectInitialize(0), 0);
        agent.Finalize(false);
        EXPECT_EQ(agent.m_jobObject, nullptr);
        agent.Finalize(false);
    }
    EXPECT_EQ(Sim().Count(sim::call::KYBkpJobClient::terminateAllSessions), 1u);
}

}  // namespace
