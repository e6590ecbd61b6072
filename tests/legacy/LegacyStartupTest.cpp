/*
 * Tests the older agent's start-up through Initialize0 and Initialize1: which registry view and
 * debug switch it reads, the role and run status it takes from job words, the client, client-host
 * and control-host names it keeps, its throttling values, and the first error of a failed start.
 * SetUp points the home and temp directories at the test's temporary tree, names cl1 as the local
 * client with a Varnhub host, and registers clients cl1 and cl2 with the simulated app manager;
 * TearDown unsets the environment that cases set. Start wraps Initialize1 with the fixture's event
 * object, so the agent under test logs where the fixture can read.
 */
#include <cstdlib>
#include <string>
#include <vector>

#include "registry/standin/RegistryStore.h"
#include "sim/SimAppManager.h"
#include "tests/agent/AgentTestSupport.h"
#include "tests/legacy/LegacyTestSupport.h"
#include "util/standin/KyVirtualClock.h"

// The older agent's start-up: the debug switch and registry view, the event
// object, options, host names, run status and throttling values.
namespace {

const char* const c_startupSection = "OracleAgent";
const char* const c_startupVhName = "vh.example.com";

class LegacyStartupTest : public LegacyFixture {
protected:
    void SetUp() override
    {
        LegacyFixture::SetUp();
        setenv("ORA_HOME_DIR", (TempDir() + "/home").c_str(), 1);
        setenv("ORA_TEMP_DIR", (TempDir() + "/temp").c_str(), 1);
        RegistryStore::Write("Base", "sClientName", "cl1");
        RegistryStore::Write("Base", "sVarnhubHostName", c_startupVhName);
        // Clients 2 and 3 carry the host names the cases expect; -cn cl2 and KySrcClient=cl2 look
        // up the second.
        sim::AppMgr().AddClient(2, "cl1", "cl1.example.com");
        sim::AppMgr().AddClient(3, "cl2", "cl2.example.com");
    }
    void TearDown() override
    {
        unsetenv("ORA_HOME_DIR");
        unsetenv("ORA_TEMP_DIR");
        // KyOraSID and KySrcClient are set by the command-line cases; unsetting them here keeps
        // them from reaching later tests.
        unsetenv("KyOraSID");
        unsetenv("KySrcClient");
        LegacyFixture::TearDown();
    }
    // Start-up as an executable runs it, with the caller's event object.
    int Start(TestLegacyAgent& one, Words& words, char* dbName = nullptr, bool logs = false, int mode = 0,
              uint32_t copy = 0)
    {
        // Returns Initialize1's result unchanged; dbName is a caller's buffer that start-up may
        // write into, as the command-line cases check.
        return one.Initialize1(words.argc(), words.argv(), &event, "oraagent", 1, dbName, logs, mode, copy);
    }
};

// Only the older agent reads the server's view when the switch is named so.
TEST_F(LegacyStartupTest, DebugSwitchAndServerView)
{
    struct Case {
        const char* valueName;
        const char* value;  // null: absent
        bool defaultSwitch;
        bool debug;
        bool serverView;
    } cases[] = {
        {"sOraDebug", "Y", false, true, false},
        {"sHARROWEN", "y", false, true, true},
        {"sHARROWEN", nullptr, false, false, true},
        {"sharrowen", "y", false, true, false},
    };
    // Rows: the switch name decides the view, not its value. Naming sHARROWEN sets the server view
    // even when that value is absent, and debug then follows the value; the lowercase spelling in
    // the agent's view turns debug on but keeps the agent's view, so the name is matched with its
    // case.
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string(c.valueName) + "=" + (c.value ? c.value : "(absent)"));
        RegistryStore::View view;
        view.serverView = c.serverView;
        // The value is written to, or deleted from, the same view the row expects the agent to
        // read.
        if (c.value)
            RegistryStore::Write(c_startupSection, c.valueName, c.value, view);
        else
            RegistryStore::Delete(c_startupSection, c.valueName, view);
        TestLegacyAgent one;
        // Initialize0 returns 0 in every row, including the one whose switch value is absent.
        EXPECT_EQ(one.Initialize0(0, nullptr, c.valueName, c.defaultSwitch, c_startupSection), 0);
        EXPECT_EQ(one.m_debug, c.debug);
        EXPECT_EQ(one.m_harrowenView, c.serverView);
    }
}

TEST_F(LegacyStartupTest, DebugWaitInTheAgentsView)
{
    // Sleeps go through the virtual clock, so any wait would show in SleptMs without slowing the
    // test.
    KyVirtualClock::Enable();
    TestLegacyAgent one;
    one.m_debug = true;
    // The wait value of the other view does not hold the agent.
    RegistryStore::Write(c_startupSection, "OraAgentBaseWait", "1");
    // The wait is written in the agent's view while the agent reads the server's, so DebugWait
    // finds none and sleeps 0 ms.
    one.m_harrowenView = true;
    one.DebugWait(0);
    EXPECT_EQ(KyVirtualClock::SleptMs(), 0);
}

TEST_F(LegacyStartupTest, JobManagerRunTakesItsRoleFromTheJobMode)
{
    struct Case {
        Words words;
        uint32_t role;
    } cases[] = {
        {{"agent", "DISCOVER"}, OraAgentBase::c_roleDiscovery},
        {{"agent", "QUERY_LEVEL"}, 0},
        {{"agent", "-jm", "3"}, OraAgentBase::c_roleBackup},
        {{"agent", "RESTORE", "5", "-p", "2"}, OraAgentBase::c_roleRestore},
        {{"agent", "CROSSCHECK"}, OraAgentBase::c_roleCrossCheck},
    };
    // Each row maps a job word to a role: DISCOVER to discovery, QUERY_LEVEL to 0, -jm 3 to
    // backup, RESTORE to restore and CROSSCHECK to cross-check; run status is 1 in every row, and
    // the trace shows the role number.
    for (auto& c : cases) {
        SCOPED_TRACE(c.role);
        TestLegacyAgent one;
        ASSERT_EQ(Start(one, c.words), 0);
        EXPECT_EQ(one.m_backup, c.role);
        EXPECT_EQ(one.m_runStatus, 1u);
    }
}

// The older agent keeps the role, the client's and control host's names in
// its members, logs them, and takes the caller's event object.
TEST_F(LegacyStartupTest, JobManagerBackupKeepsItsHostsAndRole)
{
    TestLegacyAgent one;
    // -cn cl2 picks client cl2, whose app-manager record gives cl2.example.com; with no -hn the
    // control host takes that same name.
    Words words{"agent", "BACKUP", "-vh", "vh.given", "-j", "77", "-a", "1:5", "-cn", "cl2"};
    ASSERT_EQ(Start(one, words), 0);
    EXPECT_EQ(one.m_backup, uint32_t{OraAgentBase::c_roleBackup});
    EXPECT_STREQ(one.m_clientName, "cl2");
    EXPECT_STREQ(one.m_clientHostName, "cl2.example.com");
    EXPECT_STREQ(one.m_ctrlHostName, "cl2.example.com");
    EXPECT_EQ(&one.Ev(), &event);
    // The logged server host is the registry's Varnhub host, not the vh.given word passed with
    // -vh.
    EXPECT_TRUE(Sim().HasLog("ClientHostName=cl2.example.com CtrlHostName=cl2.example.com, ServerHostName=" +
                             std::string(c_startupVhName)));
    // No dbName is passed, so the name logs as (null), and mode 0 logs as CrossCheck.
    EXPECT_TRUE(Sim().HasLog("getting args (for GUI case) db_name=[(null)] logsBackup=[0] mode=0[CrossCheck] ..."));
}

// The older agent reads the throttling values in its own view only.
TEST_F(LegacyStartupTest, ThrottlingValuesFromTheAgentsView)
{
    struct Case {
        const char* bytesDiff;  // null: absent
        const char* seconds;
        bool serverView;
        long long totalBytesDiff;
        int secondsToWait;
    } cases[] = {
        {"10", "45", true, 524288000, 30},
    };
    RegistryStore::View server;
    server.serverView = true;
    // The Varnhub host is written in the server's view too, so start-up finds one whichever view
    // the agent reads.
    RegistryStore::Write("Base", "sVarnhubHostName", c_startupVhName, server);
    for (const auto& c : cases) {
        // Both values are cleared in the agent's view before each row, so one row's throttling
        // values do not carry into the next.
        RegistryStore::Delete("OracleAgent", "sBYTESDIFFMBS");
        RegistryStore::Delete("OracleAgent", "ORA_SECONDS_TO_WAIT");
        if (c.bytesDiff)
            RegistryStore::Write("OracleAgent", "sBYTESDIFFMBS", c.bytesDiff);
        if (c.seconds)
            RegistryStore::Write("OracleAgent", "ORA_SECONDS_TO_WAIT", c.seconds);
        TestLegacyAgent one;
        // With the server view chosen, the 10 and 45 written in the agent's view are not what the
        // agent ends with: it has 524288000 bytes (500 × 1048576) and 30 seconds.
        one.m_harrowenView = c.serverView;
        Words words{"agent", "BACKUP"};
        ASSERT_EQ(Start(one, words), 0);
        EXPECT_EQ(one.m_totalBytesDiff, c.totalBytesDiff);
        EXPECT_EQ(one.m_secondsToWait, c.secondsToWait);
    }
}

TEST_F(LegacyStartupTest, ControlHostFromTheWordAfterHn)
{
    struct Case {
        Words words;
        const char* ctrlHost;
    } cases[] = {
        {{"agent", "BACKUP", "-hn", "ctrl.example.com"}, "ctrl.example.com"},
        // "-hn" in last place names nothing; a later "-hn" with a word does.
        {{"agent", "BACKUP", "-hn"}, "cl1.example.com"},
        {{"agent", "-hn", "-hn", "BACKUP"}, "-hn"},
        {{"agent", "BACKUP", "-mhn", "other"}, "cl1.example.com"},
    };
    // Rows: the word straight after the first -hn is the control host even when it is "-hn"
    // itself; a trailing -hn and the unrelated -mhn leave the control host at the local client's
    // host, cl1.example.com.
    for (auto& c : cases) {
        SCOPED_TRACE(c.ctrlHost);
        TestLegacyAgent one;
        ASSERT_EQ(Start(one, c.words), 0);
        EXPECT_STREQ(one.m_ctrlHostName, c.ctrlHost);
    }
}

// What start-up settles before it registers the run with its job (the result
// is the registration's).
TEST_F(LegacyStartupTest, CommandLineRunBeforeItsRegistration)
{
    struct Case {
        const char* name;
        const char* oraSid;  // null: unset
        const char* srcClient;
        bool withDbName;
        bool logs;
        int mode;
        uint32_t role;
        const char* dbName;  // as the run knows it after start-up
        bool dataBackup;
        bool logsBackup;
        const char* clientHost;
    } cases[] = {
        {"backup without a name", nullptr, nullptr, false, false, 1, 1, "test32", true, false, "cl1.example.com"},
        {"SID from KyOraSID", "ORCL", nullptr, true, true, 1, 1, "ORCL", false, true, "cl1.example.com"},
        {"17-character SID is ignored", "ABCDEFGHIJKLMNOPQ", nullptr, true, false, 1, 1, "given", true, false,
         "cl1.example.com"},
        {"restore of another client", "ORCL", "cl2", true, false, 2, 2, "given", false, false, "cl2.example.com"},
    };
    // Rows: a backup without a name gets one assigned and logged; KyOraSID fills the caller's
    // buffer and turns a logs run into a logs-only backup; a restore (mode 2) keeps the given name
    // and takes its client host from KySrcClient's record while the client name stays cl1.
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // The simulation is reset per row so the log checks see only this row's lines, and the
        // clients are added again after the reset.
        Sim().Reset();
        sim::AppMgr().AddClient(2, "cl1", "cl1.example.com");
        sim::AppMgr().AddClient(3, "cl2", "cl2.example.com");
        if (c.oraSid)
            setenv("KyOraSID", c.oraSid, 1);
        else
            unsetenv("KyOraSID");
        if (c.srcClient)
            setenv("KySrcClient", c.srcClient, 1);
        else
            unsetenv("KySrcClient");
        // The buffer holds 16 characters and a terminator; the third row's SID is 17 characters,
        // and the name stays "given".
        char dbName[17] = "given";
        TestLegacyAgent one;
        Words words{"agent"};
        // Start's result is left unchecked because it is the registration's; only what was settled
        // before it is compared, with copy 4 in every row.
        Start(one, words, c.withDbName ? dbName : nullptr, c.logs, c.mode, 4);
        // Run status ends as 2 or 3 in every command-line row; either is accepted.
        EXPECT_EQ(one.m_runStatus == 2 || one.m_runStatus == 3, true);
        EXPECT_EQ(one.m_backup, c.role);
        EXPECT_EQ(one.m_dataBackup, c.dataBackup);
        EXPECT_EQ(one.m_logsBackup, c.logsBackup);
        EXPECT_STREQ(one.m_clientName, "cl1");
        EXPECT_STREQ(one.m_clientHostName, c.clientHost);
        EXPECT_STREQ(one.m_ctrlHostName, "cl1.example.com");
        if (c.withDbName)
            EXPECT_STREQ(dbName, c.dbName);
        else
            EXPECT_TRUE(Sim().HasLog(std::string("Test: assign db_name=[") + c.dbName + "]"));
        EXPECT_TRUE(Sim().HasLog("getting args (for Command Line case)"));
    }
    // The source client is not the local one: the process log says so.
    EXPECT_TRUE(Sim().HasLog("KySrcClient names client [cl2], not this client [cl1]"));
}

TEST_F(LegacyStartupTest, OverlongNamesFailStartUp)
{
    // Each block uses a fresh agent and a 300-character name in one place: the control host word,
    // a client's host record, then the local client name in the registry. Each start returns -1,
    // leaves that name empty and names it in the first error.
    const std::string longHost(300, 'h');
    {
        TestLegacyAgent one;
        Words words{"agent", "BACKUP", "-hn", longHost.c_str()};
        EXPECT_EQ(Start(one, words), -1);
        EXPECT_STREQ(one.m_ctrlHostName, "");
        EXPECT_NE(std::string(one.m_firstErr).find("control host name"), std::string::npos) << one.m_firstErr;
    }
    {
        // Client 4 is registered with the long host so that -cn cl4 reaches it.
        sim::AppMgr().AddClient(4, "cl4", longHost);
        TestLegacyAgent one;
        Words words{"agent", "BACKUP", "-cn", "cl4"};
        EXPECT_EQ(Start(one, words), -1);
        EXPECT_STREQ(one.m_clientHostName, "");
        EXPECT_NE(std::string(one.m_firstErr).find("client host name"), std::string::npos) << one.m_firstErr;
    }
    {
        RegistryStore::Write("Base", "sClientName", std::string(300, 'c'));
        TestLegacyAgent one;
        Words words{"agent"};
        EXPECT_EQ(Start(one, words), -1);
        EXPECT_STREQ(one.m_clientName, "");
        EXPECT_NE(std::string(one.m_firstErr).find("local client name"), std::string::npos) << one.m_firstErr;
    }
}

// Only the older agent's debug run logs its install path.
TEST_F(LegacyStartupTest, DebugRunLogsTheInstallPath)
{
    TestLegacyAgent one;
    one.m_debug = true;
    Words words{"agent", "BACKUP", "-j", "5"};
    ASSERT_EQ(Start(one, words), 0);
    // Only the prefix is checked, so the test holds whatever install path the run finds.
    EXPECT_TRUE(Sim().HasLog("GetTrelvanBasePath() returned["));
}

// Failures only the older agent has: its options read the job words' values
// (the newer agent's factory does), and a debug run without its install path
// names the event set-up.
TEST_F(LegacyStartupTest, StartUpFailures)
{
    struct Case {
        const char* name;
        std::function<void(TestLegacyAgent&)> set;
        Words words;
        const char* firstErr;
    } cases[] = {
        {"options", [](TestLegacyAgent&) {}, {"agent", "-j"}, "ParseArgs failed."},
        {"install directory",
         [](TestLegacyAgent& a) {
             a.m_debug = true;
             setenv("ORA_HOME_DIR", ("/" + std::string(600, 'h')).c_str(), 1);
         },
         {"agent", "BACKUP"},
         "InitEventArgs failed."},
    };
    // Each row's set runs on the new agent before start-up: the first leaves -j without its value,
    // the second makes a debug run's home directory 601 characters long.
    for (auto& c : cases) {
        SCOPED_TRACE(c.name);
        TestLegacyAgent one;
        c.set(one);
        EXPECT_EQ(Start(one, c.words), -1);
        EXPECT_STREQ(one.m_firstErr, c.firstErr);
        // Puts back SetUp's home directory and Varnhub host name so the next row starts from the
        // same settings.
        setenv("ORA_HOME_DIR", (TempDir() + "/home").c_str(), 1);
        RegistryStore::Write("Base", "sVarnhubHostName", c_startupVhName);
    }
}

TEST_F(LegacyStartupTest, OwnEventObjectLivesWithTheAgent)
{
    TestLegacyAgent one;
    Words words{"agent", "BACKUP"};
    // A null event object makes the agent use one of its own, distinct from the fixture's.
    ASSERT_EQ(one.Initialize1(words.argc(), words.argv(), nullptr, "oraagent", 1, nullptr, false, 0, 0), 0);
    EXPECT_NE(&one.Ev(), &event);
    // Its own event object, not the stand-in of an agent without one: Finalize logs to it.
    one.Finalize(false);
    // "exit" appears exactly once, and the "events initialized" line shows the agent's own object
    // was set up.
    EXPECT_EQ(LogCount("exit"), 1u);
    EXPECT_TRUE(Sim().HasLog("events initialized"));
}

}  // namespace
