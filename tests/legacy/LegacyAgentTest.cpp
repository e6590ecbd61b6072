/*
 * Tests the older agent's lifetime and small helpers. It checks the values a fresh TestLegacyAgent
 * starts with, and that Finalize releases each owned string and object once, even when it runs
 * twice or is followed by destruction. It also checks that Finalize logs only through the event
 * object given by SetEvent. Further tests cover when the requester session is disconnected and
 * which registry view GetServerName reads. The fixture supplies `agent`, `event`, OwnedText,
 * LogCount and Sim(), and each test either uses that agent or builds its own.
 */
#include <cstring>
#include <string>

#include "agentshared/RequesterSession.h"
#include "job/OraJobObject.h"
#include "net/CKyNetwork.h"
#include "registry/standin/RegistryStore.h"
#include "tests/legacy/LegacyTestSupport.h"
#include "util/standin/KyVirtualClock.h"

namespace {

const uint32_t c_agentRoleBackup = OraAgentBase::c_roleBackup;
const uint32_t c_agentRoleRestore = OraAgentBase::c_roleRestore;
const uint32_t c_agentRoleCrossCheck = OraAgentBase::c_roleCrossCheck;
const uint32_t c_agentRoleDiscovery = OraAgentBase::c_roleDiscovery;
// The cross-check disconnect is expected to pause on the virtual clock for at least two of the
// session's disconnect pauses.
const int64_t c_disconnectPausesMs = 2 * RequesterSession::c_disconnectPauseMs;

class LegacyAgentTest : public LegacyFixture {};

TEST_F(LegacyAgentTest, ConstructedObjectHoldsTheInitialValues)
{
    // A local agent that never gets SetEvent, unlike the fixture's agent, so the Finalize call
    // below has nowhere to log.
    TestLegacyAgent fresh;
    EXPECT_EQ(fresh.GetJobMode(), 0u);
    EXPECT_EQ(fresh.GetDBID(), 0u);
    EXPECT_FALSE(fresh.IsVexCmdOracleJob());
    EXPECT_STREQ(fresh.m_oraMode, "UNKNOWN");
    EXPECT_EQ(fresh.m_racInstanceId, 1);
    EXPECT_EQ(fresh.m_initArgs.jobId, 0);
    EXPECT_STREQ(fresh.m_initArgs.serverName, "");
    EXPECT_STREQ(fresh.m_firstErr, "");
    // No event object yet: Finalize, which logs only to the job's, stays silent.
    fresh.Finalize(false);
    EXPECT_EQ(LogCount("enter"), 0u);
    EXPECT_EQ(fresh.m_oraSID, nullptr);
    EXPECT_EQ(fresh.m_commandID, nullptr);
}

TEST_F(LegacyAgentTest, FinalizeReleasesEachOwnedMemberOnce)
{
    // names[i] labels members[i] and builds the expected "delete <name>" log line, so the two
    // arrays must stay in the same order.
    const char* const names[] = {
        "m_oraObjNameList", "m_oraHome",       "m_oraConnect",     "m_oraName",          "m_oraPassword",
        "m_oraService",     "m_oraSID",        "m_oraUser",        "m_ntDomain",         "m_ntPassword",
        "m_oraTnsAdmin",    "m_oraVersion",    "m_oraError",       "m_oraPFilePath",     "m_oraControlFilePath",
        "m_oraLogFilePath", "m_rmanConnect",   "m_rmanName",       "m_rmanPassword",     "m_rmanService",
        "m_rmanLog",        "m_lastArchFName", "m_firstArchFName", "m_archFileBkupDate", "m_commandID"};
    char** const members[] = {&agent.m_oraObjNameList, &agent.m_oraHome,        &agent.m_oraConnect,
                              &agent.m_oraName,        &agent.m_oraPassword,    &agent.m_oraService,
                              &agent.m_oraSID,         &agent.m_oraUser,        &agent.m_ntDomain,
                              &agent.m_ntPassword,     &agent.m_oraTnsAdmin,    &agent.m_oraVersion,
                              &agent.m_oraError,       &agent.m_oraPFilePath,   &agent.m_oraControlFilePath,
                              &agent.m_oraLogFilePath, &agent.m_rmanConnect,    &agent.m_rmanName,
                              &agent.m_rmanPassword,   &agent.m_rmanService,    &agent.m_rmanLog,
                              &agent.m_lastArchFName,  &agent.m_firstArchFName, &agent.m_archFileBkupDate,
                              &agent.m_commandID};
    static_assert(sizeof(names) / sizeof(names[0]) == sizeof(members) / sizeof(members[0]), "one name per member");
    // Each member gets its own owned string, so Finalize has something to free and log for every
    // one.
    for (char** member : members)
        *member = OwnedText("value");
    // A stack buffer: Finalize may only drop the pointer, and the check that "ORCL" is still there
    // shows it was not freed.
    char databaseName[] = "ORCL";
    agent.m_databaseName = databaseName;
    agent.m_rmanScript = "run { backup database; }";
    agent.m_oraInfoReturn = "answer";
    // The job id becomes the "[42]" prefix of the job-object and network log lines checked below.
    agent.m_initArgs.jobId = 42;
    agent.m_jobObject = new OraJobObject(OraAgentBase::c_roleBackup, &event, false);
    agent.m_kysVH = new CKyNetwork();
    agent.pCtrlSession = new CKyNetwork();

    // The second Finalize must find every pointer already null: the per-name delete counts stay at
    // 1 while "enter" and "exit" show that both passes ran.
    agent.Finalize(false);
    agent.Finalize(false);

    for (size_t i = 0; i < sizeof(members) / sizeof(members[0]); ++i) {
        SCOPED_TRACE(names[i]);
        EXPECT_EQ(*members[i], nullptr);
        EXPECT_EQ(LogCount(std::string("delete ") + names[i]), 1u);
    }
    // The database name is the derived agent's: dropped, never freed.
    EXPECT_EQ(agent.m_databaseName, nullptr);
    EXPECT_STREQ(databaseName, "ORCL");
    EXPECT_EQ(LogCount("delete m_databaseName"), 1u);
    EXPECT_TRUE(agent.m_rmanScript.empty());
    EXPECT_TRUE(agent.m_oraInfoReturn.empty());
    EXPECT_EQ(agent.m_jobObject, nullptr);
    EXPECT_EQ(agent.m_kysVH, nullptr);
    EXPECT_EQ(agent.pCtrlSession, nullptr);
    EXPECT_EQ(LogCount("[42] delete m_jobObject."), 1u);
    EXPECT_EQ(LogCount("[42] delete m_kysVH..."), 1u);
    EXPECT_EQ(LogCount("[42] after delete m_kysVH."), 1u);
    EXPECT_EQ(LogCount("delete pCtrlSession"), 1u);
    EXPECT_EQ(LogCount("enter"), 2u);
    EXPECT_EQ(LogCount("exit"), 2u);
}

TEST_F(LegacyAgentTest, DestructionAfterFinalizeFreesNothingTwice)
{
    {
        // Scoped so the destructor runs at the closing brace, after Finalize has already emptied
        // the members.
        TestLegacyAgent local;
        local.SetEvent(&event);
        local.m_oraHome = OwnedText("/u01/app/oracle");
        local.m_oraPassword = OwnedText("secret");
        local.m_kysVH = new CKyNetwork();
        local.Finalize(false);
    }
    EXPECT_EQ(LogCount("delete m_oraHome"), 1u);
    EXPECT_EQ(LogCount("delete m_oraPassword"), 1u);
    // The destructor's own pass found nothing left but still ran.
    EXPECT_EQ(LogCount("enter"), 2u);
    // The password value must not appear in any log line, including the delete lines.
    for (const auto& line : Sim().Logs())
        EXPECT_EQ(line.text.find("secret"), std::string::npos) << line.text;
}

TEST_F(LegacyAgentTest, FinalizeWithoutEventLogsNothing)
{
    TestLegacyAgent silent;
    silent.m_oraHome = OwnedText("/u01");
    silent.Finalize(false);
    // Without an event object the member is still freed; only the logging is skipped.
    EXPECT_EQ(silent.m_oraHome, nullptr);
    EXPECT_TRUE(Sim().Logs().empty());
}

TEST_F(LegacyAgentTest, RequesterSessionEndsOnlyInACrossCheckRun)
{
    // The virtual clock counts requested pauses instead of sleeping, so SleptMs can show that no
    // pause happened.
    KyVirtualClock::Enable();
    // Every role but cross-check; 0 is a run with no role at all.
    const uint32_t otherRoles[] = {0, c_agentRoleBackup, c_agentRoleRestore, c_agentRoleDiscovery};
    for (uint32_t role : otherRoles) {
        SCOPED_TRACE(role);
        CKyNetwork requester;
        agent.m_backup = role;
        agent.m_kysOA = &requester;
        EXPECT_EQ(agent.DisconnectFromHarrowen(), 0);
        agent.Finalize(false);
        // The requester is left in place: it is a stack object and must not be deleted. It is
        // cleared before it goes out of scope.
        EXPECT_EQ(agent.m_kysOA, &requester);
        agent.m_kysOA = nullptr;
    }
    EXPECT_EQ(Sim().Count(sim::call::CKyNetwork::Disconnect), 0u);
    EXPECT_EQ(KyVirtualClock::SleptMs(), 0);

    // A requester that has already gone is still disconnected and released.
    agent.m_backup = c_agentRoleCrossCheck;
    // Allocated on the heap because a cross-check disconnect deletes the requester.
    agent.m_kysOA = new CKyNetwork();
    EXPECT_EQ(agent.DisconnectFromHarrowen(), 0);
    EXPECT_EQ(agent.m_kysOA, nullptr);
    EXPECT_EQ(Sim().Count(sim::call::CKyNetwork::Disconnect), 1u);
    EXPECT_GE(KyVirtualClock::SleptMs(), c_disconnectPausesMs);
    EXPECT_TRUE(Sim().HasLog("disconnect from Harrowen"));
    EXPECT_TRUE(Sim().HasLog("after delete m_kysOA."));
    // With m_kysOA already null the second call has nothing to do and still returns 0.
    EXPECT_EQ(agent.DisconnectFromHarrowen(), 0);

    // Finalize also disconnects a requester that is still set in a cross-check run, which raises
    // the disconnect count to 2.
    agent.m_kysOA = new CKyNetwork();
    agent.Finalize(false);
    EXPECT_EQ(agent.m_kysOA, nullptr);
    EXPECT_EQ(Sim().Count(sim::call::CKyNetwork::Disconnect), 2u);
}

TEST_F(LegacyAgentTest, ServerNameFromTheAgentsRegistryView)
{
    RegistryStore::View serverView;
    // The same key is written with different values in the client view and the server view, so the
    // host name read back shows which view was consulted.
    serverView.serverView = true;
    ASSERT_TRUE(RegistryStore::Write("Base", "sVarnhubHostName", "vh.client.example.com"));
    ASSERT_TRUE(RegistryStore::Write("Base", "sVarnhubHostName", "vh.server.example.com", serverView));
    struct Case {
        bool harrowenView;
        const char* expected;
    } cases[] = {{false, "vh.client.example.com"}, {true, "vh.server.example.com"}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.harrowenView);
        // "given" is preset each time, so a lookup that fails can be seen to leave the name
        // untouched.
        std::strcpy(agent.m_initArgs.serverName, "given");
        agent.m_harrowenView = c.harrowenView;
        EXPECT_EQ(agent.GetServerName(), 0);
        EXPECT_STREQ(agent.m_initArgs.serverName, c.expected);
    }
    // m_harrowenView is still true from the last case, so deleting the server-view key makes the
    // next lookup fail with -1.
    ASSERT_TRUE(RegistryStore::Delete("Base", "sVarnhubHostName", serverView));
    std::strcpy(agent.m_initArgs.serverName, "given");
    EXPECT_EQ(agent.GetServerName(), -1);
    EXPECT_STREQ(agent.m_initArgs.serverName, "given");
}

TEST_F(LegacyAgentTest, DefaultHooksDoNothing)
{
    // The base hooks return 0 and record no first error.
    EXPECT_EQ(agent.Close(), 0);
    EXPECT_EQ(agent.RecvOraParams(), 0);
    char program[] = "agent";
    char* argv[] = {program, nullptr};
    EXPECT_EQ(agent.ParseAgentSpecificArgs(1, argv), 0);
    EXPECT_STREQ(agent.m_firstErr, "");
}

}  // namespace
