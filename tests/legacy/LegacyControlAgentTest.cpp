#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <functional>
#include <set>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "LegacyTestSupport.h"
#include "net/CKyNetwork.h"
#include "net/KysOraMessages.h"
#include "sim/SimAppManager.h"
#include "sim/SimControlAgent.h"
#include "sim/SimRacClients.h"
#include "support/ChildProcess.h"
#include "support/ControlAgentSession.h"
#include "util/standin/KyVirtualClock.h"

// The channels of one RMAN session meet in the control agent: one channel per
// session starts it, every channel asks it for the job and its channel number.
namespace {

const char* const c_commandId = "ORCL_4711";
const char* const c_service = "KY_COMMANDID_ORCL_4711";
// The control host cl1.example.com as the client's mangled name.
const char* const c_controlHost = "cl1*cl1.example.com*8400*8402";
const long long c_controlJobId = 5001;
const int c_channels = 3;
const mode_t c_lockMode = 0626;
// A user id that is not the test's own, for files of another owner.
const uid_t c_otherUid = 12345;

class LegacyControlAgentTest : public LegacyFixture {
protected:
    void SetUp() override
    {
        LegacyFixture::SetUp();
        const std::string runDir = TempDir() + "/run";
        ASSERT_EQ(mkdir(runDir.c_str(), 0700), 0);
        setenv("ORA_RUN_DIR", runDir.c_str(), 1);
        m_tempDir = TempDir() + "/temp/";
        ASSERT_EQ(mkdir(m_tempDir.c_str(), 0700), 0);
        setenv("ORA_TEMP_DIR", m_tempDir.c_str(), 1);
        sim::AppMgr().AddClient(2, "cl1", "cl1.example.com");
        Prepare(agent);
    }
    void TearDown() override
    {
        unsetenv("ORA_RUN_DIR");
        unsetenv("ORA_TEMP_DIR");
        LegacyFixture::TearDown();
    }

    // A command-line channel of a backup whose command id is known.
    static void Prepare(TestLegacyAgent& channel, uint32_t role = OraAgentBase::c_roleBackup)
    {
        channel.m_backup = role;
        std::strcpy(channel.m_initArgs.serverName, "vh.example.com");
        channel.m_initArgs.fdId = 2;
        channel.m_initArgs.appId = 5;
        channel.m_initArgs.instanceId = 7;
        channel.m_initArgs.appType = KY_APPTYPE_ORACLE;
        channel.m_initArgs.clientId = 2;
        std::strcpy(channel.m_clientHostName, "cl1.example.com");
        std::strcpy(channel.m_ctrlHostName, "cl1.example.com");
        channel.m_commandID = new char[OraAgentBase::c_commandIdSize]();
        std::strcpy(channel.m_commandID, c_commandId);
    }

    std::string LockFile() const { return m_tempDir + c_service; }

    // A channel process: election and query on the virtual clock.
    static ChildProcess::Body Channel()
    {
        return [](ChildChannel& say) {
            KyVirtualClock::Enable();
            EvEvent event;
            TestLegacyAgent channel;
            channel.SetEvent(&event);
            Prepare(channel);
            const long long job = channel.GetJobIdFromControlProc("orcl", nullptr, nullptr, nullptr, nullptr, 0);
            say.Say("job " + std::to_string(job) + " channel " + std::to_string(channel.m_channelNumber) + " started " +
                    std::to_string(sim::Simulation::Get().Count(call::CKyNetwork::Attach_RemoteCommand)) + " \n");
            return 0;
        };
    }

    static std::vector<std::string> RunSession(long long jobId)
    {
        return controlagent::RunSession(c_service, c_commandId, jobId, Channel(), c_channels);
    }

    // The argument line of the last start request.
    std::string StartLine()
    {
        const auto starts = Sim().CallsTo(call::CKyNetwork::Attach_RemoteCommand);
        return starts.empty() ? std::string() : starts.back().args[2];
    }

    std::string m_tempDir;
};

TEST_F(LegacyControlAgentTest, OneChannelStartsTheControlAgentAndAllJoinItsJob)
{
    const std::vector<std::string> reports = RunSession(c_controlJobId);

    EXPECT_EQ(controlagent::Starters(reports), 1);
    std::set<std::string> channels;
    for (const std::string& report : reports) {
        EXPECT_EQ(report.find("job 5001 "), 0u) << report;
        channels.insert(report.substr(report.find(" channel ") + 9, 1));
    }
    EXPECT_EQ(channels, (std::set<std::string>{"1", "2", "3"}));
    // The lock file stays for the session's later channels: no prefix separator.
    struct stat st {};
    ASSERT_EQ(lstat(LockFile().c_str(), &st), 0);
    EXPECT_TRUE(S_ISREG(st.st_mode));
    EXPECT_EQ(st.st_size, 0);
}

TEST_F(LegacyControlAgentTest, NoJobRemovesTheLockFileSoTheNextSessionElectsAgain)
{
    const std::vector<std::string> first = RunSession(0);
    EXPECT_EQ(controlagent::Starters(first), 1);
    for (const std::string& report : first)
        EXPECT_EQ(report.find("job 0 "), 0u) << report;
    EXPECT_NE(access(LockFile().c_str(), F_OK), 0);

    const std::vector<std::string> second = RunSession(c_controlJobId);
    EXPECT_EQ(controlagent::Starters(second), 1);
    for (const std::string& report : second)
        EXPECT_EQ(report.find("job 5001 "), 0u) << report;
}

TEST_F(LegacyControlAgentTest, ALeftLockFileMakesEveryChannelWait)
{
    ASSERT_EQ(close(open(LockFile().c_str(), O_CREAT | O_WRONLY, 0600)), 0);
    const std::vector<std::string> reports = RunSession(c_controlJobId);
    EXPECT_EQ(controlagent::Starters(reports), 0);
}

// A file under the lock's name that is no lock of this user fails the
// election: nothing is started or asked, and the file stays.
TEST_F(LegacyControlAgentTest, ALockOfAnotherKindFailsTheElection)
{
    const std::string elsewhere = TempDir() + "/elsewhere";
    std::ofstream(elsewhere) << "";
    const struct {
        const char* what;
        std::function<void()> plant;
    } cases[] = {
        {"another user's lock",
         [&] {
             ASSERT_EQ(close(open(LockFile().c_str(), O_CREAT | O_WRONLY, c_lockMode)), 0);
             ASSERT_EQ(chown(LockFile().c_str(), c_otherUid, static_cast<gid_t>(-1)), 0);
         }},
        {"a link to a file", [&] { ASSERT_EQ(symlink(elsewhere.c_str(), LockFile().c_str()), 0); }},
    };
    KyVirtualClock::Enable();
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        std::filesystem::remove(LockFile());
        c.plant();
        const size_t asked = Sim().Count(call::CKyNetwork::Attach_RemoteService);
        EXPECT_EQ(agent.GetJobIdFromControlProc("orcl", nullptr, nullptr, nullptr, nullptr, 0), -1);
        EXPECT_EQ(Sim().Count(call::CKyNetwork::Attach_RemoteCommand), 0u);
        EXPECT_EQ(Sim().Count(call::CKyNetwork::Attach_RemoteService), asked);
        EXPECT_TRUE(Sim().HasLog("is no lock of this user"));
        struct stat st {};
        EXPECT_EQ(lstat(LockFile().c_str(), &st), 0);
    }
    KyVirtualClock::Disable();
}

TEST_F(LegacyControlAgentTest, TheStarterQueriesAfterTenSecondsTheOthersAfterThirty)
{
    namespace Net = call::CKyNetwork;
    // No control agent answers: 20 attaches, each failed one followed by 10 seconds.
    const int c_attaches = 20;
    const int c_attachTimeoutSec = 120;
    const int64_t attaches = c_attaches * 10000;
    const std::vector<sim::ExpectedCall> query(
        c_attaches, sim::ExpectedCall(Net::Attach_RemoteService, c_controlHost, c_service, c_attachTimeoutSec));
    std::vector<sim::ExpectedCall> startThenQuery = {
        {Net::Attach_RemoteCommand, c_controlHost, "Kelbrant", sim::anyArg}, {Net::Disconnect, sim::anyArg}};
    startThenQuery.insert(startThenQuery.end(), query.begin(), query.end());
    Sim().Fail(Net::Attach_RemoteService);
    KyVirtualClock::Enable();
    EXPECT_EQ(agent.GetJobIdFromControlProc("orcl", nullptr, nullptr, nullptr, nullptr, 0), -1);
    EXPECT_EQ(KyVirtualClock::SleptMs(), 10000 + attaches);
    EXPECT_TRUE(NextCallsAre("CKyNetwork::", startThenQuery));

    ASSERT_EQ(close(open(LockFile().c_str(), O_CREAT | O_WRONLY, 0600)), 0);
    KyVirtualClock::Enable();
    EXPECT_EQ(agent.GetJobIdFromControlProc("orcl", nullptr, nullptr, nullptr, nullptr, 0), -1);
    EXPECT_EQ(KyVirtualClock::SleptMs(), 30000 + attaches);
    EXPECT_TRUE(NextCallsAre("CKyNetwork::", query));
    KyVirtualClock::Disable();
}

TEST_F(LegacyControlAgentTest, ARacNodeThatIsNotTheControlHostStartsNothing)
{
    KyVirtualClock::Enable();
    sim::AppMgr().AddClient(3, "node2", "node2.example.com");
    agent.m_initArgs.appType = KY_APPTYPE_ORACLE_RAC;
    std::strcpy(agent.m_ctrlHostName, "node2.example.com");
    Sim().Fail(call::CKyNetwork::Attach_RemoteService);
    EXPECT_EQ(agent.GetJobIdFromControlProc("orcl", nullptr, nullptr, nullptr, nullptr, 0), -1);
    EXPECT_EQ(Sim().Count(call::CKyNetwork::Attach_RemoteCommand), 0u);
    EXPECT_NE(access(LockFile().c_str(), F_OK), 0);
    KyVirtualClock::Disable();
}

TEST_F(LegacyControlAgentTest, AReplyOfAnotherTypeIsNoJob)
{
    auto peer = controlagent::StartPeer(c_service, c_controlJobId, 1, KELBRANT_CREAT_SUCCESS);
    agent.m_channelNumber = 9;
    EXPECT_EQ(agent.QueryJobIdFromControlProc(), -1);
    EXPECT_EQ(agent.m_channelNumber, 9);
    // The session is the agent's all the same; Finalize ends it.
    EXPECT_NE(agent.pCtrlSession, nullptr);
    agent.Finalize(false);
    EXPECT_EQ(agent.pCtrlSession, nullptr);
    EXPECT_TRUE(peer->Wait().Succeeded());
}

TEST_F(LegacyControlAgentTest, QueryGivesUpAfterTwentyAttaches)
{
    // The older agent pauses after the last failed attempt too.
    const int attempts = 20;
    const int64_t pauseMs = 10000;
    KyVirtualClock::Enable();
    Sim().Fail(call::CKyNetwork::Attach_RemoteService);
    EXPECT_EQ(agent.QueryJobIdFromControlProc(), -1);
    EXPECT_EQ(Sim().Count(call::CKyNetwork::Attach_RemoteService), static_cast<size_t>(attempts));
    EXPECT_EQ(KyVirtualClock::SleptMs(), attempts * pauseMs);
    EXPECT_EQ(LogCount("connection with Control Proc failed after 200 secs) "), 1u);
    EXPECT_EQ(agent.pCtrlSession, nullptr);
    KyVirtualClock::Disable();
}

TEST_F(LegacyControlAgentTest, StartRequestLines)
{
    KyVirtualClock::Enable();
    Sim().Fail(call::CKyNetwork::Attach_RemoteService);
    agent.m_dataPathOption.m_mediaParamFile = "/var/media params";
    agent.GetJobIdFromControlProc("orcl", nullptr, nullptr, nullptr, nullptr, 0);
    EXPECT_EQ(StartLine(), "-backup -cmid ORCL_4711  -fdid 2 -vh vh.example.com -appid 5  -appType 22 -instid 7 "
                           " -kyorasbtparams \"/var/media params\"");
    EXPECT_EQ(Sim().CallsTo(call::CKyNetwork::Attach_RemoteCommand).back().args[1], "Kelbrant");

    // A restore: the instance name quoted, a backup set of type 22 is "default".
    TestLegacyAgent restore;
    restore.SetEvent(&event);
    Prepare(restore, OraAgentBase::c_roleRestore);
    char dst[257] = "cl1";
    restore.GetJobIdFromControlProc(c_commandId, "src1", dst, "my inst", "set1", KY_APPTYPE_ORACLE);
    EXPECT_EQ(StartLine(), "-restore  -cmid ORCL_4711 -vh vh.example.com  -scname src1 -dcname cl1 -iname "
                           "\"my inst\" -bkpsetname default -appType 22 -appid 5 -instid 7 ");
    // No source instance: the command id.
    unlink(LockFile().c_str());
    restore.GetJobIdFromControlProc(c_commandId, "src1", dst, "", "set1", KY_APPTYPE_ORACLE);
    EXPECT_NE(StartLine().find("-iname \"ORCL_4711\" -bkpsetname default"), std::string::npos) << StartLine();
    KyVirtualClock::Disable();
}

// The control agent splits its argument line back into words: every value
// comes back whole, whatever blanks and option-like text it holds, and none
// of it reads as an option of its own.
TEST_F(LegacyControlAgentTest, EveryValueComesBackWholeFromTheLine)
{
    KyVirtualClock::Enable();
    Sim().Fail(call::CKyNetwork::Attach_RemoteService);
    typedef std::vector<std::string> W;
    struct Case {
        const char* instance;
        const char* mediaFile;
    };
    // clang-format off
    const Case cases[] = {
        {"ORCL",            "/tmp/t -vh evil.example.com -appid 99"},
        {"in st -appid 99", "/tmp/t -x"},
        {" two  blanks ",   "/m/p x -vh evil"},
        {"my inst",         "/media params"},
    };
    // clang-format on
    for (const Case& c : cases) {
        SCOPED_TRACE(c.instance);
        unlink(LockFile().c_str());
        TestLegacyAgent restore;
        restore.SetEvent(&event);
        Prepare(restore, OraAgentBase::c_roleRestore);
        restore.m_dataPathOption.m_mediaParamFile = c.mediaFile;
        char dst[257] = "cl1";
        restore.GetJobIdFromControlProc(c_commandId, "src1", dst, c.instance, "set1", KY_APPTYPE_ORACLE);
        // clang-format off
        EXPECT_EQ(sim::ReadStartLineWords(StartLine()),
                  (W{"-restore", "-cmid", c_commandId, "-vh", "vh.example.com", "-scname", "src1",
                     "-dcname", "cl1", "-iname", c.instance, "-bkpsetname", "default", "-appType", "22",
                     "-appid", "5", "-instid", "7", "-kyorasbtparams", c.mediaFile}));
        // clang-format on

        unlink(LockFile().c_str());
        agent.m_dataPathOption.m_mediaParamFile = c.mediaFile;
        agent.GetJobIdFromControlProc(c.instance, nullptr, nullptr, nullptr, nullptr, 0);
        // clang-format off
        EXPECT_EQ(sim::ReadStartLineWords(StartLine()),
                  (W{"-backup", "-cmid", c_commandId, "-fdid", "2", "-vh", "vh.example.com", "-appid", "5",
                     "-appType", "22", "-instid", "7", "-kyorasbtparams", c.mediaFile}));
        // clang-format on
    }
    KyVirtualClock::Disable();
}

TEST_F(LegacyControlAgentTest, AStartAnsweredWithAnUnknownTypeFails)
{
    KyVirtualClock::Enable();
    sim::SetControlAgentStartAnswer({ORA_MSG_CONTROL_JOB_INFO, 0, "", 0});
    EXPECT_EQ(agent.GetJobIdFromControlProc("orcl", nullptr, nullptr, nullptr, nullptr, 0), -1);
    EXPECT_EQ(LogCount("Received Unknown msgType: " + std::to_string(ORA_MSG_CONTROL_JOB_INFO)), 1u);
    EXPECT_EQ(LogCount("Failed to start Kelbrant process. "), 1u);
    EXPECT_EQ(Sim().Count(call::CKyNetwork::Attach_RemoteService), 0u);
    KyVirtualClock::Disable();
}

TEST_F(LegacyControlAgentTest, RacRestoreSendsThePseudoClientWithinTheCallersField)
{
    KyVirtualClock::Enable();
    Sim().Fail(call::CKyNetwork::Attach_RemoteService);
    const std::string longName(300, 'p');
    sim::AppMgr().AddClient(40, longName, "racpseudo.example.com");
    sim::RacClients().Add(2, c_commandId, 40, 70, 9);
    TestLegacyAgent restore;
    restore.SetEvent(&event);
    Prepare(restore, OraAgentBase::c_roleRestore);
    // A guard after the caller's 257 bytes shows nothing is written past them.
    char dst[257 + 8];
    std::memset(dst, 'G', sizeof(dst));
    std::strcpy(dst, "cl1");
    restore.GetJobIdFromControlProc(c_commandId, "src1", dst, "inst", "set9", KY_APPTYPE_ORACLE_RAC);
    EXPECT_EQ(std::string(dst), longName.substr(0, 256));
    EXPECT_EQ(std::string(dst + 257, 8), std::string(8, 'G'));
    EXPECT_NE(StartLine().find("-dcname " + longName.substr(0, 256) + " -iname \"inst\" -bkpsetname set9 -appType 80"),
              std::string::npos)
        << StartLine();
    KyVirtualClock::Disable();
}

TEST_F(LegacyControlAgentTest, UnreadPseudoClientNameFailsTheStart)
{
    // The restore would name the channel's own client as its destination.
    KyVirtualClock::Enable();
    sim::AppMgr().AddClient(40, "racpseudo", "racpseudo.example.com");
    sim::RacClients().Add(2, c_commandId, 40, 70, 9);
    TestLegacyAgent restore;
    restore.SetEvent(&event);
    Prepare(restore, OraAgentBase::c_roleRestore);
    char dst[257] = "cl1";
    Sim().Fail(call::KYClient::getClientName, 1);
    EXPECT_EQ(restore.GetJobIdFromControlProc(c_commandId, "src1", dst, "inst", "set9", KY_APPTYPE_ORACLE_RAC), -1);
    EXPECT_STREQ(dst, "cl1");
    EXPECT_EQ(Sim().Count(call::CKyNetwork::Attach_RemoteCommand), 0u);
    EXPECT_TRUE(Sim().HasLog("Query of the name of RAC pseudo client [40] failed"));
    KyVirtualClock::Disable();
}

// A value that could change how the control agent splits its line is
// refused before the line is built, with a text naming the value: quotes and
// backslashes too, which a splitter may read as escapes or not.
TEST_F(LegacyControlAgentTest, ValuesThatWouldChangeTheLineAreRefused)
{
    KyVirtualClock::Enable();
    const std::string mediaText = "Media parameters file path holds a double quote or a backslash; no start request "
                                  "is sent.";
    const std::string instanceText = "Instance name holds a double quote or a backslash; no start request is sent.";
    const std::string sourceText = "Source client name holds a double quote or a backslash; no start request is sent.";
    struct Case {
        uint32_t role;
        const char* source;
        const char* destination;
        const char* instance;
        const char* mediaFile;
        const char* server;
        KYAppType appType;
        const char* backupSet;
        std::string text;
    };
    const uint32_t restore = OraAgentBase::c_roleRestore;
    const uint32_t backup = OraAgentBase::c_roleBackup;
    const char* const vh = "vh.example.com";
    const KYAppType ora = KY_APPTYPE_ORACLE;
    // clang-format off
    const Case cases[] = {
        {restore, "src",    "cl1",  "inst",        "/m/p\" -x \"", vh,      ora, "set", mediaText},
        {backup,  "src",    "cl1",  "inst",        "/m/p\" -x \"", vh,      ora, "set", mediaText},
        {backup,  "src",    "cl1",  "inst",        "/m\\p",        vh,      ora, "set", mediaText},
        {restore, "src",    "cl1",  "PRD\" -x \"", "",             vh,      ora, "set", instanceText},
        {restore, "src",    "cl1",  "ORCL\\",      "",             vh,      ora, "set", instanceText},
        {restore, "sr\"c",  "cl1",  "inst",        "",             vh,      ora, "set", sourceText},
        {restore, "src\\1", "cl1",  "inst",        "",             vh,      ora, "set", sourceText},
        {restore, "src",    "c\"l", "inst",        "",             vh,      ora, "set",
         "Destination client name holds a double quote or a backslash; no start request is sent."},
        {backup,  "src",    "cl1",  "inst",        "",             "vh\\x", ora, "set",
         "Varnhub server name holds a double quote or a backslash; no start request is sent."},
        {restore, "src",    "cl1",  "inst",        "",             vh,      KY_APPTYPE_ORACLE_RAC, "s\"et",
         "Backup set name holds a double quote or a backslash; no start request is sent."},
        // Refused as before, now with a text naming the value.
        {restore, "src 1",  "cl1",  "inst",        "",             vh,      ora, "set",
         "Source client name holds a blank; no start request is sent."},
        {restore, "-src",   "cl1",  "inst",        "",             vh,      ora, "set",
         "Source client name starts with \"-\"; no start request is sent."},
        {restore, "sr\nc",  "cl1",  "inst",        "",             vh,      ora, "set",
         "Source client name holds a control character; no start request is sent."},
        {restore, "",       "cl1",  "inst",        "",             vh,      ora, "set",
         "Source client name is empty; no start request is sent."},
        {restore, "src",    "cl1",  "in'st",       "",             vh,      ora, "set",
         "Instance name holds an apostrophe; no start request is sent."},
        {restore, "src",    "cl1",  "-inst",       "",             vh,      ora, "set",
         "Instance name starts with \"-\"; no start request is sent."},
        {restore, "src",    "cl1",  "in\tst",      "",             vh,      ora, "set",
         "Instance name holds a control character; no start request is sent."},
        {restore, "src",    "cl1",  "inst",        "/a'b",         vh,      ora, "set",
         "Media parameters file path holds an apostrophe; no start request is sent."},
        {restore, "src",    "cl1",  "inst",        "-x",           vh,      ora, "set",
         "Media parameters file path starts with \"-\"; no start request is sent."},
        {restore, "src",    "cl1",  "inst",        "/a\nb",        vh,      ora, "set",
         "Media parameters file path holds a control character; no start request is sent."},
        {backup,  "src",    "cl1",  "inst",        "",             "v h",   ora, "set",
         "Varnhub server name holds a blank; no start request is sent."},
    };
    // clang-format on
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text + " [" + c.source + "|" + c.destination + "|" + c.instance + "|" + c.mediaFile + "|" +
                     c.server + "|" + c.backupSet + "]");
        unlink(LockFile().c_str());
        const size_t started = Sim().Count(call::CKyNetwork::Attach_RemoteCommand);
        TestLegacyAgent channel;
        channel.SetEvent(&event);
        Prepare(channel, c.role);
        std::strcpy(channel.m_initArgs.serverName, c.server);
        channel.m_dataPathOption.m_mediaParamFile = c.mediaFile;
        char dst[257] = {};
        std::strcpy(dst, c.destination);
        if (c.role == restore)
            EXPECT_EQ(channel.GetJobIdFromControlProc(c_commandId, c.source, dst, c.instance, c.backupSet, c.appType),
                      -1);
        else
            EXPECT_EQ(channel.GetJobIdFromControlProc(c.instance, nullptr, nullptr, nullptr, nullptr, 0), -1);
        EXPECT_EQ(std::string(channel.m_firstErr), c.text);
        EXPECT_EQ(Sim().Count(call::CKyNetwork::Attach_RemoteCommand), started);
    }

    // Ids that would leave the temporary directory name no lock file.
    for (const char* id : {"../x", "a/b", "", "-x", ".."}) {
        SCOPED_TRACE(id);
        std::strcpy(agent.m_commandID, id);
        EXPECT_EQ(agent.GetJobIdFromControlProc("orcl", nullptr, nullptr, nullptr, nullptr, 0), -1);
    }
    EXPECT_EQ(Sim().Count(call::CKyNetwork::Attach_RemoteCommand), 0u);
    EXPECT_EQ(Sim().Count(call::CKyNetwork::Attach_RemoteService), 0u);
    KyVirtualClock::Disable();
}

TEST_F(LegacyControlAgentTest, FailedStartsLeaveTheLockFileAndTheReason)
{
    KyVirtualClock::Enable();
    struct Case {
        sim::ControlAgentStartAnswer answer;
        bool refused;
        const char* failureText;
    };
    const Case cases[] = {
        {{}, true, ""},
        {{KELBRANT_CREAT_FAILED, 1, "bad policy", 14},
         false,
         "bad policy - Failed to submit Backup Job on Oracle instance[orcl] for client[cl1]. \n\tPlease provide "
         "valid media parameters"},
        {{KELBRANT_CREAT_FAILED, 0, "", 3},
         false,
         "Failed to submit Backup Job on Oracle instance[orcl] for client[cl1].\n\tPlease make sure Storage Policy "
         "is configured at the instance level in fendral and Media Library is in Ready State."},
        {{ORA_MSG_CONTROL_JOB_INFO, 0, "", 0}, false, ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.failureText);
        unlink(LockFile().c_str());
        Sim().Reset();
        sim::AppMgr().AddClient(2, "cl1", "cl1.example.com");
        sim::SetControlAgentStartAnswer(c.answer);
        if (c.refused)
            Sim().Fail(call::CKyNetwork::Attach_RemoteCommand);
        TestLegacyAgent channel;
        channel.SetEvent(&event);
        Prepare(channel);
        EXPECT_EQ(channel.GetJobIdFromControlProc("orcl", nullptr, nullptr, nullptr, nullptr, 0), -1);
        EXPECT_STREQ(channel.m_failureText, c.failureText);
        EXPECT_EQ(access(LockFile().c_str(), F_OK), 0);
        EXPECT_EQ(Sim().Count(call::CKyNetwork::Attach_RemoteService), 0u);
    }
    KyVirtualClock::Disable();
}

TEST_F(LegacyControlAgentTest, JobTokenIsEmpty)
{
    std::strcpy(agent.m_jmToken, "left over");
    agent.GetJobTokenFromControlProc(agent.m_jmToken);
    EXPECT_STREQ(agent.m_jmToken, "");
}

}  // namespace
