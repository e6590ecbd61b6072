// The channels of one RMAN session meet in the control agent: one channel per
// session starts it, every channel asks it for the job and its channel number.
// Both agents elect, start and query alike; what differs (the command id's
// form, the service's name, a pause after the last query) sits in the adapter.
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstring>
#include <filesystem>
#include <fstream>
#include <functional>
#include <set>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "agentshared/ControlAgentLink.h"
#include "info/HostNames.h"
#include "net/CKyNetwork.h"
#include "net/KysOraMessages.h"
#include "net/standin/ControlAgentPeer.h"
#include "sim/SimAppManager.h"
#include "sim/SimControlAgent.h"
#include "sim/SimRacClients.h"
#include "tests/agentshared/BothAgents.h"
#include "tests/support/ChildProcess.h"
#include "tests/support/ControlAgentSession.h"
#include "util/standin/KyVirtualClock.h"

namespace {

typedef OraBaseContext C;
typedef std::vector<std::string> W;

const long long c_controlJobId = 5001;
const int c_sessionChannels = 3;
const mode_t c_lockMode = ControlAgentLink::c_lockFileMode;
// A user id that is not the test's own, for files of another owner.
const uid_t c_foreignLockUid = 12345;
const int c_attaches = ControlAgentLink::c_attachAttempts;
const int64_t c_queryPauseMs = ControlAgentLink::c_queryPauseMs;
const int64_t c_attachRetryMs = ControlAgentLink::c_attachRetrySec * 1000LL;

template <class Kind>
struct ControlAgentOf;

// The newer agent keeps the job in the context the factory made.
template <>
struct ControlAgentOf<NewerAgent> {
    using Agent = TestAgent;
    static constexpr const char* c_commandId = "ORCL_DATA_4711";
    // An Oracle job's service is its command id.
    static constexpr const char* c_service = "ORCL_DATA_4711";
    // A pause between two attempts, none after the last.
    static constexpr int c_queryPauses = c_attaches - 1;
    // The event object takes the job the control agent named.
    static constexpr bool c_eventTakesTheJob = true;
    // A RAC backup whose remote control host gave no job tries the local one.
    static constexpr bool c_retriesOnTheLocalHost = true;
    // Only the answer's type is logged when a start is answered with no job.
    static constexpr size_t c_startFailedLines = 0;

    static void Prepare(Agent& agent, EvEvent& event, bool restore)
    {
        GiveControlAgentJob(agent, event, restore ? C::eJmRestore : C::eJmBackup | C::eJmDataPhase, "vh.example.com",
                            c_commandId);
    }
    static void SetServer(Agent& agent, const char* server) { agent.m_context->SetVHName(server); }
    static void SetMediaFile(Agent& agent, const char* path) { agent.m_dataPath.m_mediaParamFile = path; }
    static void SetCommandId(Agent& agent, const char* id) { std::strcpy(agent.m_commandId, id); }
    static void MakeRacNode(Agent& agent, const char* controlClient)
    {
        agent.m_context->SetAppType(KY_APPTYPE_ORACLE_RAC);
        agent.m_context->SetCtrlClientName(ConvertCtrlClientToMangledName(controlClient, nullptr));
    }
    static const void* Session(const Agent& agent) { return agent.m_kysOASBT2; }
    // Nothing of the agent's ends the session it kept: the test does.
    static void EndSession(Agent& agent)
    {
        delete agent.m_kysOASBT2;
        agent.m_kysOASBT2 = nullptr;
    }
    static W TokenWords(const char* tokenFile) { return {"-tf", tokenFile}; }
    // The backup names the media agent's mode, the OS user and the phase.
    static W BackupTail(Agent& agent)
    {
        std::string user;
        agent.GetOSUserName(user);
        return {"-mType", "0", "-u", user.substr(std::strlen(" -u ")), "-data"};
    }
};

// The older agent keeps the job in its own members.
template <>
struct ControlAgentOf<OlderAgent> {
    using Agent = TestLegacyAgent;
    static constexpr const char* c_commandId = "ORCL_4711";
    static constexpr const char* c_service = "KY_COMMANDID_ORCL_4711";
    // The older agent pauses after the last failed attempt too.
    static constexpr int c_queryPauses = c_attaches;
    // Its event object keeps the job it had.
    static constexpr bool c_eventTakesTheJob = false;
    static constexpr bool c_retriesOnTheLocalHost = false;
    // It logs that the start failed as well.
    static constexpr size_t c_startFailedLines = 1;

    static void Prepare(Agent& agent, EvEvent& event, bool restore)
    {
        agent.SetEvent(&event);
        agent.m_backup = restore ? OraAgentBase::c_roleRestore : OraAgentBase::c_roleBackup;
        std::strcpy(agent.m_initArgs.serverName, "vh.example.com");
        agent.m_initArgs.fdId = 1;
        agent.m_initArgs.appId = ctxtest::c_subclientId;
        agent.m_initArgs.instanceId = ctxtest::c_instanceId;
        agent.m_initArgs.appType = KY_APPTYPE_ORACLE;
        agent.m_initArgs.clientId = ctxtest::c_clientId;
        std::strcpy(agent.m_clientHostName, "cl1.example.com");
        std::strcpy(agent.m_ctrlHostName, "cl1.example.com");
        agent.m_commandID = new char[OraAgentBase::c_commandIdSize]();
        std::strcpy(agent.m_commandID, c_commandId);
    }
    static void SetServer(Agent& agent, const char* server) { std::strcpy(agent.m_initArgs.serverName, server); }
    static void SetMediaFile(Agent& agent, const char* path) { agent.m_dataPathOption.m_mediaParamFile = path; }
    static void SetCommandId(Agent& agent, const char* id) { std::strcpy(agent.m_commandID, id); }
    static void MakeRacNode(Agent& agent, const char* controlClient)
    {
        agent.m_initArgs.appType = KY_APPTYPE_ORACLE_RAC;
        std::strcpy(agent.m_ctrlHostName, (std::string(controlClient) + ".example.com").c_str());
    }
    static const void* Session(const Agent& agent) { return agent.pCtrlSession; }
    // Finalize ends the session.
    static void EndSession(Agent& agent)
    {
        agent.Finalize(false);
        EXPECT_EQ(agent.pCtrlSession, nullptr);
    }
    // No token file, OS user or phase travels on the older agent's line.
    static W TokenWords(const char*) { return {}; }
    static W BackupTail(Agent&) { return {}; }
};

template <class Kind>
class ControlAgentTest : public BothAgentsFixture<Kind> {
protected:
    using Of = ControlAgentOf<Kind>;
    using Agent = typename Kind::Agent;
    using BothAgentsFixture<Kind>::event;
    using BothAgentsFixture<Kind>::TempDir;

    void SetUp() override
    {
        BothAgentsFixture<Kind>::SetUp();
        this->UseFolder("ORA_RUN_DIR", "run");
        m_tempDir = TempDir() + "/temp/";
        mkdir(m_tempDir.c_str(), 0700);
        setenv("ORA_TEMP_DIR", m_tempDir.c_str(), 1);
        unsetenv("KyVexcmdTokenFile");
        Of::Prepare(this->agent, event, false);
    }
    void TearDown() override
    {
        unsetenv("ORA_RUN_DIR");
        unsetenv("KyVexcmdTokenFile");
        BothAgentsFixture<Kind>::TearDown();
    }

    std::string LockFile() const { return m_tempDir + Of::c_service; }

    // The argument line of the last start request.
    static std::string StartLine()
    {
        const auto starts = sim::Simulation::Get().CallsTo(call::CKyNetwork::Attach_RemoteCommand);
        return starts.empty() ? std::string() : starts.back().args[2];
    }
    static size_t LogLinesReading(const std::string& text)
    {
        size_t count = 0;
        for (const sim::LogLine& line : sim::Simulation::Get().Logs())
            count += line.text == text ? 1 : 0;
        return count;
    }

    // A channel process: election and query on the virtual clock, and what
    // the channel learnt.
    ChildProcess::Body Channel()
    {
        return [this](ChildChannel& say) {
            KyVirtualClock::Enable();
            Agent channel;
            Of::Prepare(channel, event, false);
            const long long job = channel.GetJobIdFromControlProc("orcl", nullptr, nullptr, nullptr, nullptr, 0);
            say.Say("job " + std::to_string(job) + " channel " + std::to_string(channel.m_channelNumber) + " started " +
                    std::to_string(sim::Simulation::Get().Count(call::CKyNetwork::Attach_RemoteCommand)) + " event " +
                    std::to_string(channel.Ev().getJobId()) + "\n");
            return 0;
        };
    }
    std::vector<std::string> RunSession(long long jobId)
    {
        return controlagent::RunSession(Of::c_service, Of::c_commandId, jobId, Channel(), c_sessionChannels);
    }

    std::string m_tempDir;
};

TYPED_TEST_SUITE(ControlAgentTest, BothAgents, AgentKindName);

TYPED_TEST(ControlAgentTest, OneChannelStartsTheControlAgentAndAllJoinItsJob)
{
    const std::vector<std::string> reports = this->RunSession(c_controlJobId);
    const std::string eventJob = ControlAgentOf<TypeParam>::c_eventTakesTheJob ? " event 5001" : " event 0";

    EXPECT_EQ(controlagent::Starters(reports), 1);
    std::set<std::string> channels;
    for (const std::string& report : reports) {
        EXPECT_EQ(report.find("job 5001 "), 0u) << report;
        EXPECT_NE(report.find(eventJob), std::string::npos) << report;
        channels.insert(report.substr(report.find(" channel ") + 9, 1));
    }
    EXPECT_EQ(channels, (std::set<std::string>{"1", "2", "3"}));
    // The lock file stays for the session's later channels.
    struct stat st {};
    ASSERT_EQ(lstat(this->LockFile().c_str(), &st), 0);
    EXPECT_TRUE(S_ISREG(st.st_mode));
    EXPECT_EQ(st.st_size, 0);
}

TYPED_TEST(ControlAgentTest, ASessionWithoutJobLetsTheNextSessionElectAgain)
{
    const std::vector<std::string> first = this->RunSession(0);
    EXPECT_EQ(controlagent::Starters(first), 1);
    for (const std::string& report : first) {
        // Job id 0 is no job: the channel number is taken, the event keeps its job.
        EXPECT_EQ(report.find("job 0 "), 0u) << report;
        EXPECT_NE(report.find(" event 0"), std::string::npos) << report;
    }
    EXPECT_NE(access(this->LockFile().c_str(), F_OK), 0);

    const std::vector<std::string> second = this->RunSession(c_controlJobId);
    EXPECT_EQ(controlagent::Starters(second), 1);
    for (const std::string& report : second)
        EXPECT_EQ(report.find("job 5001 "), 0u) << report;
}

TYPED_TEST(ControlAgentTest, ALeftLockFileMakesEveryChannelWait)
{
    ASSERT_EQ(close(open(this->LockFile().c_str(), O_CREAT | O_WRONLY, 0600)), 0);
    const std::vector<std::string> reports = this->RunSession(c_controlJobId);
    EXPECT_EQ(controlagent::Starters(reports), 0);
}

// The lock lies in a shared directory: a file under its name that is no lock
// of this user fails the election; nothing is started or asked, and it stays.
TYPED_TEST(ControlAgentTest, ALockOfAnotherKindFailsTheElection)
{
    using Of = ControlAgentOf<TypeParam>;
    const std::string lock = this->LockFile();
    const std::string elsewhere = this->TempDir() + "/elsewhere";
    std::ofstream(elsewhere) << "";
    const struct {
        const char* what;
        std::function<void()> plant;
    } cases[] = {
        {"another user's lock",
         [&] {
             ASSERT_EQ(close(open(lock.c_str(), O_CREAT | O_WRONLY, c_lockMode)), 0);
             ASSERT_EQ(chown(lock.c_str(), c_foreignLockUid, static_cast<gid_t>(-1)), 0);
         }},
        {"a link to a file", [&] { ASSERT_EQ(symlink(elsewhere.c_str(), lock.c_str()), 0); }},
        {"a link to nothing", [&] { ASSERT_EQ(symlink((this->TempDir() + "/none").c_str(), lock.c_str()), 0); }},
        {"a directory", [&] { ASSERT_EQ(mkdir(lock.c_str(), 0700), 0); }},
    };
    KyVirtualClock::Enable();
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        std::filesystem::remove(lock);
        c.plant();
        typename TypeParam::Agent channel;
        Of::Prepare(channel, this->event, false);
        EXPECT_EQ(channel.GetJobIdFromControlProc("orcl", nullptr, nullptr, nullptr, nullptr, 0), -1);
        EXPECT_EQ(this->Sim().Count(call::CKyNetwork::Attach_RemoteCommand), 0u);
        EXPECT_EQ(this->Sim().Count(call::CKyNetwork::Attach_RemoteService), 0u);
        EXPECT_TRUE(this->Sim().HasLog("is no lock of this user"));
        struct stat st {};
        EXPECT_EQ(lstat(lock.c_str(), &st), 0);
    }
    KyVirtualClock::Disable();
}

// The election in order: the channel that creates the lock file starts the
// control agent and queries it ten seconds later; a channel that finds the
// file waits twenty seconds more and only queries.
TYPED_TEST(ControlAgentTest, StarterStartsThenQueriesOthersOnlyQuery)
{
    using Of = ControlAgentOf<TypeParam>;
    namespace Net = call::CKyNetwork;
    const int attachTimeoutSec = ControlAgentLink::c_attachTimeoutSec;
    const int64_t followerPauseMs = ControlAgentLink::c_electionWaitMs;
    const int64_t retriesMs = Of::c_queryPauses * c_attachRetryMs;
    // The control host is the channel's own client.
    const char* const host = "cl1*cl1.example.com*7010*7012";
    const struct {
        const char* name;
        bool lockFileBefore;
        int64_t sleptMs;
    } cases[] = {
        {"starter", false, retriesMs},
        {"follower", true, followerPauseMs + retriesMs},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        this->Sim().Reset();
        ctxtest::AddServerRecords();
        unlink(this->LockFile().c_str());
        if (c.lockFileBefore) {
            ASSERT_EQ(close(open(this->LockFile().c_str(), O_CREAT | O_WRONLY, 0600)), 0);
        }
        KyVirtualClock::Enable();
        this->Sim().Fail(Net::Attach_RemoteService);
        typename TypeParam::Agent channel;
        Of::Prepare(channel, this->event, false);
        std::vector<sim::ExpectedCall> calls;
        if (!c.lockFileBefore)
            calls = {{Net::Attach_RemoteCommand, host, "Kelbrant", sim::anyArg}, {Net::Disconnect, sim::anyArg}};
        calls.insert(calls.end(), c_attaches,
                     sim::ExpectedCall(Net::Attach_RemoteService, host, Of::c_service, attachTimeoutSec));
        EXPECT_EQ(channel.GetJobIdFromControlProc("orcl", nullptr, nullptr, nullptr, nullptr, 0), -1);
        EXPECT_TRUE(this->NextCallsAre("CKyNetwork::", calls));
        EXPECT_EQ(KyVirtualClock::SleptMs(), c_queryPauseMs + c.sleptMs);
        KyVirtualClock::Disable();
    }
}

// The control host of a RAC job on another node starts the control agent;
// this node only queries it there and takes no lock. When that gives no job,
// the newer agent tries again as the local host's control agent's starter.
TYPED_TEST(ControlAgentTest, ARacNodeThatIsNotTheControlHostStartsNothing)
{
    const bool retries = ControlAgentOf<TypeParam>::c_retriesOnTheLocalHost;
    KyVirtualClock::Enable();
    sim::AppMgr().AddClient(3, "node2", "node2.example.com");
    const std::string node2 = ConvertCtrlClientToMangledName("node2", nullptr);
    ControlAgentOf<TypeParam>::MakeRacNode(this->agent, "node2");
    this->Sim().Fail(call::CKyNetwork::Attach_RemoteService);
    EXPECT_EQ(this->agent.GetJobIdFromControlProc("orcl", nullptr, nullptr, nullptr, nullptr, 0), -1);
    size_t asked = 0;
    for (const auto& attach : this->Sim().CallsTo(call::CKyNetwork::Attach_RemoteService))
        asked += attach.args[0] == node2 ? 1 : 0;
    EXPECT_EQ(asked, static_cast<size_t>(c_attaches));
    EXPECT_EQ(this->Sim().Count(call::CKyNetwork::Attach_RemoteCommand), retries ? 1u : 0u);
    EXPECT_EQ(this->Sim().Count(call::CKyNetwork::Attach_RemoteService), (retries ? 2u : 1u) * c_attaches);
    EXPECT_NE(access(this->LockFile().c_str(), F_OK), 0);
    KyVirtualClock::Disable();
}

TYPED_TEST(ControlAgentTest, QueryGivesUpAfterTwentyAttaches)
{
    using Of = ControlAgentOf<TypeParam>;
    const int64_t sleptMs = Of::c_queryPauses * c_attachRetryMs;
    KyVirtualClock::Enable();
    this->Sim().Fail(call::CKyNetwork::Attach_RemoteService);
    EXPECT_EQ(this->agent.QueryJobIdFromControlProc(), -1);
    EXPECT_EQ(this->Sim().Count(call::CKyNetwork::Attach_RemoteService), static_cast<size_t>(c_attaches));
    EXPECT_EQ(KyVirtualClock::SleptMs(), sleptMs);
    EXPECT_EQ(this->LogLinesReading("connection with Control Proc failed after " + std::to_string(sleptMs / 1000) +
                                    " secs) "),
              1u);
    EXPECT_EQ(Of::Session(this->agent), nullptr);
    KyVirtualClock::Disable();
}

TYPED_TEST(ControlAgentTest, AStartAnsweredWithAnUnknownTypeFails)
{
    KyVirtualClock::Enable();
    sim::SetControlAgentStartAnswer({ORA_MSG_CONTROL_JOB_INFO, 0, "", 0});
    EXPECT_EQ(this->agent.GetJobIdFromControlProc("orcl", nullptr, nullptr, nullptr, nullptr, 0), -1);
    EXPECT_EQ(this->LogLinesReading("Received Unknown msgType: " + std::to_string(ORA_MSG_CONTROL_JOB_INFO)), 1u);
    EXPECT_EQ(this->LogLinesReading("Failed to start Kelbrant process. "),
              ControlAgentOf<TypeParam>::c_startFailedLines);
    EXPECT_EQ(this->Sim().Count(call::CKyNetwork::Attach_RemoteService), 0u);
    KyVirtualClock::Disable();
}

TYPED_TEST(ControlAgentTest, AReplyOfAnotherTypeIsNotReadAsTheJob)
{
    using Of = ControlAgentOf<TypeParam>;
    auto peer = controlagent::StartPeer(Of::c_service, c_controlJobId, 1, KELBRANT_CREAT_SUCCESS);
    this->agent.m_channelNumber = 9;
    EXPECT_EQ(this->agent.QueryJobIdFromControlProc(), -1);
    EXPECT_EQ(this->agent.m_channelNumber, 9);
    // The session is kept for the job all the same.
    EXPECT_NE(Of::Session(this->agent), nullptr);
    Of::EndSession(this->agent);
    EXPECT_TRUE(peer->Wait().Succeeded());
}

// A start that fails, is refused or is answered with no job leaves the lock
// file for the session's other channels, and nobody is asked.
TYPED_TEST(ControlAgentTest, FailedStartsLeaveTheLockFile)
{
    using Of = ControlAgentOf<TypeParam>;
    const struct {
        const char* name;
        sim::ControlAgentStartAnswer answer;
        bool refused;
    } cases[] = {
        {"not started", {}, true},
        {"failed with a text", {KELBRANT_CREAT_FAILED, 1, "bad policy", 14}, false},
        {"failed", {KELBRANT_CREAT_FAILED, 0, "", 3}, false},
        {"unknown answer", {ORA_MSG_CONTROL_JOB_INFO, 0, "", 0}, false},
    };
    KyVirtualClock::Enable();
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        unlink(this->LockFile().c_str());
        this->Sim().Reset();
        ctxtest::AddServerRecords();
        sim::SetControlAgentStartAnswer(c.answer);
        if (c.refused)
            this->Sim().Fail(call::CKyNetwork::Attach_RemoteCommand);
        typename TypeParam::Agent channel;
        Of::Prepare(channel, this->event, false);
        EXPECT_EQ(channel.GetJobIdFromControlProc("orcl", nullptr, nullptr, nullptr, nullptr, 0), -1);
        EXPECT_EQ(access(this->LockFile().c_str(), F_OK), 0);
        EXPECT_EQ(this->Sim().Count(call::CKyNetwork::Attach_RemoteService), 0u);
    }
    KyVirtualClock::Disable();
}

// The pseudo client names the restore's destination, cut to the caller's
// field: a guard after its 257 bytes shows nothing is written past them.
TYPED_TEST(ControlAgentTest, RacRestoreSendsThePseudoClientWithinTheCallersField)
{
    using Of = ControlAgentOf<TypeParam>;
    const std::string longName(300, 'p');
    for (const std::string& name : {std::string("racpseudo"), longName}) {
        SCOPED_TRACE(name.size());
        this->Sim().Reset();
        ctxtest::AddServerRecords();
        unlink(this->LockFile().c_str());
        KyVirtualClock::Enable();
        this->Sim().Fail(call::CKyNetwork::Attach_RemoteService);
        sim::AppMgr().AddClient(40, name, "racpseudo.example.com");
        sim::RacClients().Add(ctxtest::c_clientId, Of::c_commandId, 40, 70, 9);
        typename TypeParam::Agent restore;
        Of::Prepare(restore, this->event, true);
        char dst[257 + 8];
        std::memset(dst, 'G', sizeof(dst));
        std::strcpy(dst, "cl1");
        restore.GetJobIdFromControlProc(Of::c_commandId, "src1", dst, "inst", "set9", KY_APPTYPE_ORACLE_RAC);
        const std::string sent = name.substr(0, 256);
        EXPECT_EQ(std::string(dst), sent);
        EXPECT_EQ(std::string(dst + 257, 8), std::string(8, 'G'));
        EXPECT_NE(this->StartLine().find("-dcname " + sent + " -iname \"inst\" -bkpsetname set9 -appType 80"),
                  std::string::npos)
            << this->StartLine();
        KyVirtualClock::Disable();
    }
}

TYPED_TEST(ControlAgentTest, UnreadPseudoClientNameFailsTheStart)
{
    using Of = ControlAgentOf<TypeParam>;
    // The restore would name the channel's own client as its destination.
    KyVirtualClock::Enable();
    sim::AppMgr().AddClient(40, "racpseudo", "racpseudo.example.com");
    sim::RacClients().Add(ctxtest::c_clientId, Of::c_commandId, 40, 70, 9);
    typename TypeParam::Agent restore;
    Of::Prepare(restore, this->event, true);
    char dst[257] = "cl1";
    this->Sim().Fail(call::KYClient::getClientName, 1);
    EXPECT_EQ(restore.GetJobIdFromControlProc(Of::c_commandId, "src1", dst, "inst", "set9", KY_APPTYPE_ORACLE_RAC), -1);
    EXPECT_STREQ(dst, "cl1");
    EXPECT_EQ(this->Sim().Count(call::CKyNetwork::Attach_RemoteCommand), 0u);
    EXPECT_TRUE(this->Sim().HasLog("Query of the name of RAC pseudo client [40] failed"));
    KyVirtualClock::Disable();
}

// A value that could change how the control agent splits its line is
// refused before the line is built, with a text naming the value: quotes and
// backslashes too, which a splitter may read as escapes or not.
TYPED_TEST(ControlAgentTest, ValuesThatWouldChangeTheLineAreRefused)
{
    using Of = ControlAgentOf<TypeParam>;
    // The value a case puts in place of the channel's own.
    enum Field { eSource, eDestination, eInstance, eMediaFile, eServer, eBackupSet };
    const struct {
        bool restore;
        Field field;
        const char* value;
        const char* text;  // before "; no start request is sent."
    } cases[] = {
        {true, eMediaFile, "/m/p\" -x \"", "Media parameters file path holds a double quote or a backslash"},
        {false, eMediaFile, "/m/p\" -x \"", "Media parameters file path holds a double quote or a backslash"},
        {false, eMediaFile, "/m\\p", "Media parameters file path holds a double quote or a backslash"},
        {true, eMediaFile, "/a'b", "Media parameters file path holds an apostrophe"},
        {true, eMediaFile, "-x", "Media parameters file path starts with \"-\""},
        {false, eMediaFile, "-x", "Media parameters file path starts with \"-\""},
        {true, eMediaFile, "/a\nb", "Media parameters file path holds a control character"},
        {true, eInstance, "PRD\" -x \"", "Instance name holds a double quote or a backslash"},
        {true, eInstance, "ORCL\\", "Instance name holds a double quote or a backslash"},
        {true, eInstance, "-inst", "Instance name starts with \"-\""},
        {true, eInstance, "in'st", "Instance name holds an apostrophe"},
        {true, eInstance, "in\tst", "Instance name holds a control character"},
        {true, eSource, "sr\"c", "Source client name holds a double quote or a backslash"},
        {true, eSource, "src\\1", "Source client name holds a double quote or a backslash"},
        {true, eSource, "src 1", "Source client name holds a blank"},
        {true, eSource, "-src", "Source client name starts with \"-\""},
        {true, eSource, "sr\nc", "Source client name holds a control character"},
        {true, eSource, "", "Source client name is empty"},
        {true, eDestination, "c\\l", "Destination client name holds a double quote or a backslash"},
        {true, eDestination, "c\"l", "Destination client name holds a double quote or a backslash"},
        {false, eServer, "vh\\x", "Varnhub server name holds a double quote or a backslash"},
        {true, eServer, "v\"h", "Varnhub server name holds a double quote or a backslash"},
        {false, eServer, "v h", "Varnhub server name holds a blank"},
        // A RAC restore sends its own backup set.
        {true, eBackupSet, "s\"et", "Backup set name holds a double quote or a backslash"},
    };
    KyVirtualClock::Enable();
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string(c.text) + " [" + c.value + "]");
        unlink(this->LockFile().c_str());
        typename TypeParam::Agent channel;
        Of::Prepare(channel, this->event, c.restore);
        Of::SetServer(channel, c.field == eServer ? c.value : "vh.example.com");
        Of::SetMediaFile(channel, c.field == eMediaFile ? c.value : "");
        const char* instance = c.field == eInstance ? c.value : "inst";
        char dst[257] = {};
        std::strcpy(dst, c.field == eDestination ? c.value : "cl1");
        if (c.restore)
            EXPECT_EQ(
                channel.GetJobIdFromControlProc(Of::c_commandId, c.field == eSource ? c.value : "src", dst, instance,
                                                c.field == eBackupSet ? c.value : "set",
                                                c.field == eBackupSet ? KY_APPTYPE_ORACLE_RAC : KY_APPTYPE_ORACLE),
                -1);
        else
            EXPECT_EQ(channel.GetJobIdFromControlProc(instance, nullptr, nullptr, nullptr, nullptr, 0), -1);
        EXPECT_EQ(std::string(channel.m_firstErr), std::string(c.text) + "; no start request is sent.");
        EXPECT_EQ(this->Sim().Count(call::CKyNetwork::Attach_RemoteCommand), 0u);
    }

    // Ids that would leave the temporary directory name no lock file.
    for (const char* id : {"../x", "a/b", "", "-x", ".."}) {
        SCOPED_TRACE(id);
        Of::SetCommandId(this->agent, id);
        EXPECT_EQ(this->agent.GetJobIdFromControlProc("orcl", nullptr, nullptr, nullptr, nullptr, 0), -1);
    }
    EXPECT_EQ(this->Sim().Count(call::CKyNetwork::Attach_RemoteCommand), 0u);
    EXPECT_EQ(this->Sim().Count(call::CKyNetwork::Attach_RemoteService), 0u);
    KyVirtualClock::Disable();
}

// The control agent splits its argument line back into words: every value
// comes back whole, whatever blanks and option-like text it holds, and none
// of it reads as an option of its own.
TYPED_TEST(ControlAgentTest, EveryValueComesBackWholeFromTheLine)
{
    using Of = ControlAgentOf<TypeParam>;
    KyVirtualClock::Enable();
    this->Sim().Fail(call::CKyNetwork::Attach_RemoteService);
    struct Case {
        const char* instance;
        const char* tokenFile;
        const char* mediaFile;
    };
    // clang-format off
    const Case cases[] = {
        {"ORCL",            "/tmp/t -vh evil.example.com -appid 99", "/m"},
        {"in st -appid 99", "/tmp/t",                                "/m -x"},
        {" two  blanks ",   "c:/dir/",                               "/m/p x -vh evil"},
        {"my inst",         "/t",                                    "/media params"},
        {"ORCL",            "/t",                                    "/tmp/t -vh evil.example.com -appid 99"},
        {"in st -appid 99", "/t",                                    "/tmp/t -x"},
    };
    // clang-format on
    for (const Case& c : cases) {
        SCOPED_TRACE(c.instance);
        setenv("KyVexcmdTokenFile", c.tokenFile, 1);
        unlink(this->LockFile().c_str());
        typename TypeParam::Agent restore;
        Of::Prepare(restore, this->event, true);
        Of::SetMediaFile(restore, c.mediaFile);
        char dst[257] = "cl1";
        restore.GetJobIdFromControlProc(Of::c_commandId, "src1", dst, c.instance, "set1", KY_APPTYPE_ORACLE);
        // A backup set of type 22 is "default".
        W words{"-restore", "-cmid",       Of::c_commandId, "-vh",      "vh.example.com",
                "-scname",  "src1",        "-dcname",       "cl1",      "-iname",
                c.instance, "-bkpsetname", "default",       "-appType", "22",
                "-appid",   "5",           "-instid",       "7"};
        W tail = Of::TokenWords(c.tokenFile);
        tail.insert(tail.end(), {"-kyorasbtparams", c.mediaFile});
        words.insert(words.end(), tail.begin(), tail.end());
        EXPECT_EQ(controlpeer::ReadStartLineWords(this->StartLine()), words);

        unlink(this->LockFile().c_str());
        Of::SetMediaFile(this->agent, c.mediaFile);
        this->agent.GetJobIdFromControlProc(c.instance, nullptr, nullptr, nullptr, nullptr, 0);
        words = {"-backup", "-cmid", Of::c_commandId, "-fdid", "1",       "-vh", "vh.example.com",
                 "-appid",  "5",     "-appType",      "22",    "-instid", "7"};
        words.insert(words.end(), tail.begin(), tail.end());
        const W backupTail = Of::BackupTail(this->agent);
        words.insert(words.end(), backupTail.begin(), backupTail.end());
        EXPECT_EQ(controlpeer::ReadStartLineWords(this->StartLine()), words);
    }
    KyVirtualClock::Disable();
}

TYPED_TEST(ControlAgentTest, JobTokenIsEmpty)
{
    char token[64] = "left over";
    this->agent.GetJobTokenFromControlProc(token);
    EXPECT_STREQ(token, "");
}

}  // namespace
