/*
 * Tests how an agent finds its control job: channels race to create a lock file named after the
 * command id, and the channel that creates it sends a start request to the remote-command service,
 * then queries the remote service for the job id, while a channel that finds the file only waits
 * and queries. A virtual clock counts the waits instead of sleeping them, and a simulation records
 * network calls and log lines and can be made to fail them. Further tests pin the service name and
 * lock-file path, the exact start-request line, refusal of values that would change how that line
 * splits, RAC pseudo-client substitution and the failure paths. SetUp gives each test its own run
 * directory through ORA_RUN_DIR and clears variables that would add parts to the line.
 */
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

#include "AgentTestSupport.h"
#include "common/host/HostUsers.h"
#include "event/EvEvent.h"
#include "info/HostNames.h"
#include "net/CKyNetwork.h"
#include "net/KysOraMessages.h"
#include "sim/SimControlAgent.h"
#include "sim/SimRacClients.h"
#include "support/ChildProcess.h"
#include "support/ControlAgentSession.h"
#include "util/standin/KyVirtualClock.h"

namespace {

// Short alias, so job-mode flags read as C::eJm... throughout both test files.
typedef OraBaseContext C;

// Command id shared by the tests; the lock file name, the service name and the start line are all
// derived from it.
const char* const c_commandId = "ORCL_DATA_4711";
// Job id the simulated control agent hands out in RunSession; reports are matched against its text
// "5001".
const long long c_controlJobId = 5001;
// Number of channel processes in a session; the first test expects channel numbers 1 to 3 from
// them.
const int c_channels = 3;
// Mode of the planted lock that belongs to another user.
const mode_t c_lockMode = 0626;
// A user id that is not the test's own, for files of another owner.
const uid_t c_otherUid = 12345;

class ControlAgentTest : public AgentFixture {
protected:
    // The run directory must not exist yet: the ASSERT on mkdir stops the test otherwise.
    void SetUp() override
    {
        AgentFixture::SetUp();
        m_runDir = TempDir() + "/run";
        ASSERT_EQ(mkdir(m_runDir.c_str(), 0700), 0);
        setenv("ORA_RUN_DIR", m_runDir.c_str(), 1);
        m_tempDir = TempDir() + "/temp";
        mkdir(m_tempDir.c_str(), 0700);
        // A token file path left in the environment would add a -tf part to every start line and
        // break the exact line checks.
        unsetenv("KyVexcmdTokenFile");
        unsetenv("SelectiveOnlineFull");
    }
    void TearDown() override
    {
        // Removes the variables this fixture sets before the base class tears down.
        unsetenv("ORA_RUN_DIR");
        unsetenv("KyVexcmdTokenFile");
        AgentFixture::TearDown();
    }

    // An agent of a command-line channel whose command id is known.
    void Prepare(TestAgent& agent, unsigned long long mode, const char* commandId = c_commandId,
                 KYAppType appType = KY_APPTYPE_ORACLE)
    {
        // Fills the context with the values that later appear in the start line, such as the name
        // after -vh and the control client that serves as the control host.
        GiveContext(agent, mode, appType);
        agent.m_context->SetVHName("vh.example.com");
        agent.m_context->SetInstanceId(c_instanceId);
        agent.m_context->SetClientName("cl1");
        agent.m_context->SetCtrlClientName(ConvertCtrlClientToMangledName(std::string(), nullptr));
        // The buffer is zero-filled and strncpy copies at most c_commandIdSize - 1 bytes, so the
        // last byte stays zero and the id is always terminated; a longer id is cut.
        agent.m_commandId = new char[OraAgentBase20::c_commandIdSize]();
        std::strncpy(agent.m_commandId, commandId, OraAgentBase20::c_commandIdSize - 1);
    }

    // The path the agent must derive for c_commandId; it holds only for the default id.
    std::string LockFile() const { return m_tempDir + "/" + c_commandId; }

    // A channel process: runs the election and the query on the virtual clock
    // and says what it learnt.
    ChildProcess::Body Channel()
    {
        // Runs in each child process of a session, so the virtual clock is enabled there. The
        // report reads "job J channel N started S event E", where S counts the start requests this
        // process sent and E is the job id the event object took.
        return [this](ChildChannel& say) {
            KyVirtualClock::Enable();
            TestAgent agent;
            Prepare(agent, C::eJmBackup | C::eJmDataPhase);
            const long long job = agent.GetJobIdFromControlProc("orcl", nullptr, nullptr, nullptr, nullptr, 0);
            say.Say("job " + std::to_string(job) + " channel " + std::to_string(agent.m_channelNumber) + " started " +
                    std::to_string(Sim().Count(call::CKyNetwork::Attach_RemoteCommand)) + " event " +
                    std::to_string(agent.Ev().getJobId()) + "\n");
            return 0;
        };
    }

    std::vector<std::string> RunSession(long long jobId)
    {
        // Runs c_channels channel processes against a simulated control agent that answers with
        // jobId, and returns one report per channel.
        return controlagent::RunSession(c_commandId, c_commandId, jobId, Channel(), c_channels);
    }

    std::string m_runDir;
    std::string m_tempDir;
};

TEST_F(ControlAgentTest, OneChannelStartsTheControlAgentAndAllJoinItsJob)
{
    // One session of three channels; exactly one may send the start request and all must join job
    // 5001.
    const std::vector<std::string> reports = RunSession(c_controlJobId);

    EXPECT_EQ(controlagent::Starters(reports), 1);
    std::set<std::string> channels;
    for (const std::string& report : reports) {
        EXPECT_EQ(report.find("job 5001 "), 0u) << report;
        EXPECT_NE(report.find(" event 5001"), std::string::npos) << report;
        // Skips the 9 characters of " channel " and takes one character, which is enough for
        // channel numbers up to c_channels = 3.
        channels.insert(report.substr(report.find(" channel ") + 9, 1));
    }
    EXPECT_EQ(channels, (std::set<std::string>{"1", "2", "3"}));
    struct stat st {};
    // lstat, so a link left at the lock path would not pass as a regular file; the lock is created
    // empty and left in place.
    ASSERT_EQ(lstat(LockFile().c_str(), &st), 0);
    EXPECT_TRUE(S_ISREG(st.st_mode));
    EXPECT_EQ(st.st_size, 0);
}

TEST_F(ControlAgentTest, ASessionWithoutJobLetsTheNextSessionElectAgain)
{
    // With job id 0, each channel still reports and one starts, but the lock file is gone
    // afterwards, so the next session elects a new starter.
    const std::vector<std::string> first = RunSession(0);
    EXPECT_EQ(controlagent::Starters(first), 1);
    for (const std::string& report : first) {
        // Job id 0 is no job: the channel number is taken, the event keeps its job.
        EXPECT_EQ(report.find("job 0 "), 0u) << report;
        EXPECT_NE(report.find(" event 0"), std::string::npos) << report;
    }
    EXPECT_NE(access(LockFile().c_str(), F_OK), 0);

    const std::vector<std::string> second = RunSession(c_controlJobId);
    EXPECT_EQ(controlagent::Starters(second), 1);
    for (const std::string& report : second)
        EXPECT_EQ(report.find("job 5001 "), 0u) << report;
}

TEST_F(ControlAgentTest, ALeftLockFileMakesEveryChannelWait)
{
    // A lock file already present makes every channel a follower, so no start request is sent by
    // any of them.
    ASSERT_EQ(close(open(LockFile().c_str(), O_CREAT | O_WRONLY, 0600)), 0);
    const std::vector<std::string> reports = RunSession(c_controlJobId);
    EXPECT_EQ(controlagent::Starters(reports), 0);
}

// The lock lies in a shared directory: a file under its name that is no lock
// of this user fails the election; nothing is started or asked, and it stays.
TEST_F(ControlAgentTest, ALockOfAnotherKindFailsTheElection)
{
    // A real file for the case of a link that points at a file.
    const std::string elsewhere = TempDir() + "/elsewhere";
    std::ofstream(elsewhere) << "";
    const struct {
        const char* what;
        std::function<void()> plant;
    } cases[] = {
        {"another user's lock",
         [&] {
             // Giving the file to another uid needs a privileged test process, and the ASSERT
             // stops this case otherwise.
             ASSERT_EQ(close(open(LockFile().c_str(), O_CREAT | O_WRONLY, c_lockMode)), 0);
             ASSERT_EQ(chown(LockFile().c_str(), c_otherUid, static_cast<gid_t>(-1)), 0);
         }},
        {"a link to a file", [&] { ASSERT_EQ(symlink(elsewhere.c_str(), LockFile().c_str()), 0); }},
        {"a link to nothing", [&] { ASSERT_EQ(symlink((TempDir() + "/none").c_str(), LockFile().c_str()), 0); }},
        {"a directory", [&] { ASSERT_EQ(mkdir(LockFile().c_str(), 0700), 0); }},
    };
    // Enabled once for all cases, so the election's waits cost no real time.
    KyVirtualClock::Enable();
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        // Clears what the previous case planted; the planted directory is empty, so remove can
        // take it.
        std::filesystem::remove(LockFile());
        c.plant();
        // Simulation counts accumulate over the test, so each case compares against its own
        // starting counts.
        const size_t started = Sim().Count(call::CKyNetwork::Attach_RemoteCommand);
        const size_t asked = Sim().Count(call::CKyNetwork::Attach_RemoteService);
        TestAgent channel;
        Prepare(channel, C::eJmBackup | C::eJmDataPhase);
        // A failed election gives -1 and sends neither a start request nor a query.
        EXPECT_EQ(channel.GetJobIdFromControlProc("orcl", nullptr, nullptr, nullptr, nullptr, 0), -1);
        EXPECT_EQ(Sim().Count(call::CKyNetwork::Attach_RemoteCommand), started);
        EXPECT_EQ(Sim().Count(call::CKyNetwork::Attach_RemoteService), asked);
        EXPECT_TRUE(Sim().HasLog("is no lock of this user"));
        struct stat st {};
        // The planted entry is still there: the failed election did not remove it.
        EXPECT_EQ(lstat(LockFile().c_str(), &st), 0);
    }
    KyVirtualClock::Disable();
}

TEST_F(ControlAgentTest, ServiceNamesAndLockFile)
{
    struct Case {
        KYAppType type;
        const char* id;
        const char* service;
    };
    // App type, command id and expected service name; for example, type 22 turns "on demand
    // INSTANCE" into "ONDEMANDINSTANCE", type 3 keeps it unchanged, types 37 and 103 prefix
    // "KYCMD_", and 61 prefixes "KY_COMMANDID_".
    const Case cases[] = {
        {3, "On Demand Instance", "On Demand Instance"}, {22, "on demand INSTANCE", "ONDEMANDINSTANCE"},
        {80, "On Demand Instance", "ONDEMANDINSTANCE"},  {22, "ORCL_DATA_1", "ORCL_DATA_1"},
        {37, "ORCL_DATA_1", "KYCMD_ORCL_DATA_1"},        {103, "ORCL_DATA_1", "KYCMD_ORCL_DATA_1"},
        {61, "PRD_LOG", "KY_COMMANDID_PRD_LOG"}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.id);
        TestAgent agent;
        Prepare(agent, C::eJmBackup, c.id, c.type);
        EXPECT_EQ(agent.GetControlProcServiceName(), c.service);
    }
    TestAgent agent;
    Prepare(agent, C::eJmBackup);
    // The temporary path ends in "/" already: no second one.
    EXPECT_EQ(agent.GetControlProcServiceLockFile(), LockFile());
    // An empty command id yields no lock file, so the whole lookup fails with -1.
    agent.m_commandId[0] = '\0';
    EXPECT_EQ(agent.GetControlProcServiceLockFile(), "");
    EXPECT_EQ(agent.GetJobIdFromControlProc("orcl", nullptr, nullptr, nullptr, nullptr, 0), -1);
    // An id that would leave the temporary directory names no lock file.
    std::strcpy(agent.m_commandId, "../x");
    EXPECT_EQ(agent.GetControlProcServiceLockFile(), "");
}

// The argument line of the start request, as the remote-command service got it.
std::string StartLine()
{
    const auto starts = sim::Simulation::Get().CallsTo(call::CKyNetwork::Attach_RemoteCommand);
    // args[1] holds the program name and args[2] the argument line; the result is empty if no
    // start request was sent.
    return starts.empty() ? std::string() : starts.back().args[2];
}

// How many log lines read exactly `text`.
size_t LogLinesReading(const std::string& text)
{
    // Counts whole lines, so a longer line that merely contains the text does not count.
    size_t count = 0;
    for (const sim::LogLine& line : sim::Simulation::Get().Logs())
        count += line.text == text ? 1 : 0;
    return count;
}

TEST_F(ControlAgentTest, StartRequestLines)
{
    KyVirtualClock::Enable();
    {
        TestAgent agent;
        Prepare(agent, C::eJmBackup | C::eJmLogsPhase);
        std::string user;
        // Fills user with the user part exactly as the agent writes it into the line; the words
        // test later strips its leading " -u ".
        agent.GetOSUserName(user);
        agent.GetJobIdFromControlProc("orcl", nullptr, nullptr, nullptr, nullptr, 0);
        // Exact text, including the double blanks where optional parts are empty;
        // KY_APPTYPE_ORACLE is sent as 22 and the instance as 7.
        EXPECT_EQ(StartLine(), std::string("-backup -cmid \"") + c_commandId +
                                   "\"  -fdid 1 -vh vh.example.com -appid 5  -appType 22 -instid 7    -mType 0 " +
                                   user + " -logs");
        // The start request names the program Kelbrant, the same value the election test expects
        // as the second argument.
        EXPECT_EQ(Sim().CallsTo(call::CKyNetwork::Attach_RemoteCommand).back().args[1], "Kelbrant");
    }
    // Without this unlink, the restore agent would find the backup's lock, act as a follower and
    // send no start line.
    unlink(LockFile().c_str());
    {
        // A path with a blank, to show that it comes back quoted after -tf.
        setenv("KyVexcmdTokenFile", "/var/tok file", 1);
        TestAgent agent;
        Prepare(agent, C::eJmRestore);
        // 257 bytes because the call may write a destination name into it, as the RAC test shows.
        char dst[257] = "cl1";
        agent.GetJobIdFromControlProc(c_commandId, "src1", dst, "", "set1", KY_APPTYPE_ORACLE);
        // No instance name: the command id; a backup set of type 22 is "default";
        // with a token file no user part.
        EXPECT_EQ(StartLine(), std::string("-restore  -cmid \"") + c_commandId +
                                   "\" -vh vh.example.com  -scname src1 " + "-dcname cl1 -iname \"" + c_commandId +
                                   "\" -bkpsetname default -appType 22 -appid 5 -instid 7  -tf \"/var/tok file\"   ");
    }
    KyVirtualClock::Disable();
}

// A value that could change how the control agent splits its line is
// refused before the line is built, with a text naming the value: quotes and
// backslashes too, which a splitter may read as escapes or not.
TEST_F(ControlAgentTest, ValuesThatWouldChangeTheLineAreRefused)
{
    KyVirtualClock::Enable();
    // Each case breaks a single value; the agent must fail with -1, set m_firstErr to the expected
    // text and send no start request.
    const std::string mediaText = "Media parameters file path holds a double quote or a backslash; no start request "
                                  "is sent.";
    const std::string instanceText = "Instance name holds a double quote or a backslash; no start request is sent.";
    const std::string tokenText =
        "Token file path (KyVexcmdTokenFile) holds a double quote or a backslash; no start request is sent.";
    const std::string sourceText = "Source client name holds a double quote or a backslash; no start request is sent.";
    struct Case {
        bool restore;
        const char* source;
        const char* destination;
        const char* instance;
        const char* tokenFile;
        const char* mediaFile;
        const char* server;
        KYAppType appType;
        const char* backupSet;
        std::string text;
    };
    const char* const vh = "vh.example.com";
    const KYAppType ora = KY_APPTYPE_ORACLE;
    // clang-format off
    const Case cases[] = {
        {true,  "src",    "cl1",  "inst",      "",        "/m/p\" -x \"", vh,         ora, "set", mediaText},
        {false, "src",    "cl1",  "inst",      "",        "/m/p\" -x \"", vh,         ora, "set", mediaText},
        {false, "src",    "cl1",  "inst",      "",        "/m\\p",        vh,         ora, "set", mediaText},
        {true,  "src",    "cl1",  "PRD\" -x \"", "",      "",             vh,         ora, "set", instanceText},
        {true,  "src",    "cl1",  "ORCL\\",    "",        "",             vh,         ora, "set", instanceText},
        {true,  "src",    "cl1",  "inst",      "/t/\"x",  "",             vh,         ora, "set", tokenText},
        {false, "src",    "cl1",  "inst",      "c:\\t\\", "",             vh,         ora, "set", tokenText},
        {true,  "sr\"c",  "cl1",  "inst",      "",        "",             vh,         ora, "set", sourceText},
        {true,  "src\\1", "cl1",  "inst",      "",        "",             vh,         ora, "set", sourceText},
        {true,  "src",    "c\\l", "inst",      "",        "",             vh,         ora, "set",
         "Destination client name holds a double quote or a backslash; no start request is sent."},
        {false, "src",    "cl1",  "inst",      "",        "",             "vh\\x",    ora, "set",
         "Varnhub server name holds a double quote or a backslash; no start request is sent."},
        {true,  "src",    "cl1",  "inst",      "",        "",             "v\"h",     ora, "set",
         "Varnhub server name holds a double quote or a backslash; no start request is sent."},
        {true,  "src",    "cl1",  "inst",      "",        "",             vh,         KY_APPTYPE_MYSQL, "s\\et",
         "Backup set name holds a double quote or a backslash; no start request is sent."},
        // Refused as before, now with a text naming the value.
        {true,  "src 1",  "cl1",  "inst",      "",        "",             vh,         ora, "set",
         "Source client name holds a blank; no start request is sent."},
        {true,  "-src",   "cl1",  "inst",      "",        "",             vh,         ora, "set",
         "Source client name starts with \"-\"; no start request is sent."},
        {true,  "sr\nc",  "cl1",  "inst",      "",        "",             vh,         ora, "set",
         "Source client name holds a control character; no start request is sent."},
        {true,  "",       "cl1",  "inst",      "",        "",             vh,         ora, "set",
         "Source client name is empty; no start request is sent."},
        {true,  "src",    "cl1",  "-inst",     "",        "",             vh,         ora, "set",
         "Instance name starts with \"-\"; no start request is sent."},
        {true,  "src",    "cl1",  "in'st",     "",        "",             vh,         ora, "set",
         "Instance name holds an apostrophe; no start request is sent."},
        {true,  "src",    "cl1",  "in\tst",    "",        "",             vh,         ora, "set",
         "Instance name holds a control character; no start request is sent."},
        {true,  "src",    "cl1",  "inst",      "-tok",    "",             vh,         ora, "set",
         "Token file path (KyVexcmdTokenFile) starts with \"-\"; no start request is sent."},
        {true,  "src",    "cl1",  "inst",      "/a'b",    "",             vh,         ora, "set",
         "Token file path (KyVexcmdTokenFile) holds an apostrophe; no start request is sent."},
        {true,  "src",    "cl1",  "inst",      "/a\nb",   "",             vh,         ora, "set",
         "Token file path (KyVexcmdTokenFile) holds a control character; no start request is sent."},
        {false, "src",    "cl1",  "inst",      "",        "-x",           vh,         ora, "set",
         "Media parameters file path starts with \"-\"; no start request is sent."},
    };
    // clang-format on
    for (const Case& c : cases) {
        // The trace lists every value of the case, so a failing row can be found.
        SCOPED_TRACE(c.text + " [" + c.source + "|" + c.destination + "|" + c.instance + "|" + c.tokenFile + "|" +
                     c.mediaFile + "|" + c.server + "|" + c.backupSet + "]");
        // Each case must win the election afresh, otherwise it would only query and never reach
        // the checks on the line.
        unlink(LockFile().c_str());
        const size_t started = Sim().Count(call::CKyNetwork::Attach_RemoteCommand);
        // An empty token file in the table means the variable is not set at all.
        if (c.tokenFile[0])
            setenv("KyVexcmdTokenFile", c.tokenFile, 1);
        else
            unsetenv("KyVexcmdTokenFile");
        TestAgent agent;
        // Backup cases pass the instance as the first argument and ignore the source, destination
        // and backup set columns.
        Prepare(agent, c.restore ? C::eJmRestore : C::eJmBackup | C::eJmDataPhase);
        agent.m_context->SetVHName(c.server);
        agent.m_dataPath.m_mediaParamFile = c.mediaFile;
        // Zero-filled first, so the copied destination is terminated within the 257 bytes.
        char dst[257] = {};
        std::strcpy(dst, c.destination);
        if (c.restore)
            EXPECT_EQ(agent.GetJobIdFromControlProc(c_commandId, c.source, dst, c.instance, c.backupSet, c.appType),
                      -1);
        else
            EXPECT_EQ(agent.GetJobIdFromControlProc(c.instance, nullptr, nullptr, nullptr, nullptr, 0), -1);
        EXPECT_EQ(std::string(agent.m_firstErr), c.text);
        EXPECT_EQ(Sim().Count(call::CKyNetwork::Attach_RemoteCommand), started);
    }
    KyVirtualClock::Disable();
}

// Values the agent reads from elsewhere than its arguments: a command id that
// reads as an option, an OS user name with a backslash.
TEST_F(ControlAgentTest, CommandIdAndUserThatWouldChangeTheLineAreRefused)
{
    KyVirtualClock::Enable();
    {
        // An id that can name a lock file all the same, behind its prefix.
        TestAgent agent;
        // Type 37 prefixes the service name, so "-x" still names a lock file, and the refusal
        // comes from the line check, not from the lock.
        Prepare(agent, C::eJmBackup | C::eJmDataPhase, "-x", 37);
        EXPECT_EQ(agent.GetJobIdFromControlProc("orcl", nullptr, nullptr, nullptr, nullptr, 0), -1);
        EXPECT_EQ(std::string(agent.m_firstErr), "Command id starts with \"-\"; no start request is sent.");
    }
    // Only a privileged process takes any user the variable names.
    if (HostUsers::IsPrivileged()) {
        // A backslash in the OS user name taken from KyOraOSUser.
        setenv("KyOraOSUser", "dom\\oracle", 1);
        unlink(LockFile().c_str());
        TestAgent agent;
        Prepare(agent, C::eJmBackup | C::eJmDataPhase);
        EXPECT_EQ(agent.GetJobIdFromControlProc("orcl", nullptr, nullptr, nullptr, nullptr, 0), -1);
        unsetenv("KyOraOSUser");
        EXPECT_EQ(std::string(agent.m_firstErr),
                  "OS user name holds a double quote or a backslash; no start request is sent.");
    }
    // The count covers the whole test: neither of the refused values produced a start request.
    EXPECT_EQ(Sim().Count(call::CKyNetwork::Attach_RemoteCommand), 0u);
    KyVirtualClock::Disable();
}

// The control agent splits its argument line back into words: every value
// comes back whole, whatever blanks and option-like text it holds, and none
// of it reads as an option of its own.
TEST_F(ControlAgentTest, EveryValueComesBackWholeFromTheLine)
{
    KyVirtualClock::Enable();
    // Queries fail, so each call ends after its start request has been recorded; the virtual clock
    // makes the query retries free.
    Sim().Fail(call::CKyNetwork::Attach_RemoteService);
    typedef std::vector<std::string> W;
    struct Case {
        const char* instance;
        const char* tokenFile;
        const char* mediaFile;
    };
    // clang-format off
    const Case cases[] = {
        {"ORCL",            "/tmp/t -vh evil.example.com -appid 99", "/m"},
        {"in st -appid 99", "/tmp/t",                                "/m -x"},
        {" two  blanks ",   "c:/dir/",                              "/m/p x -vh evil"},
        {"my inst",         "/t",                                    "/media params"},
    };
    // clang-format on
    for (const Case& c : cases) {
        SCOPED_TRACE(c.instance);
        setenv("KyVexcmdTokenFile", c.tokenFile, 1);
        unlink(LockFile().c_str());
        TestAgent restore;
        Prepare(restore, C::eJmRestore);
        restore.m_dataPath.m_mediaParamFile = c.mediaFile;
        char dst[257] = "cl1";
        // The backup set "set1" comes back as "default" for this app type, and the media file
        // follows -kyorasbtparams.
        restore.GetJobIdFromControlProc(c_commandId, "src1", dst, c.instance, "set1", KY_APPTYPE_ORACLE);
        // clang-format off
        EXPECT_EQ(sim::ReadStartLineWords(StartLine()),
                  (W{"-restore", "-cmid", c_commandId, "-vh", "vh.example.com", "-scname", "src1",
                     "-dcname", "cl1", "-iname", c.instance, "-bkpsetname", "default", "-appType", "22",
                     "-appid", "5", "-instid", "7", "-tf", c.tokenFile, "-kyorasbtparams", c.mediaFile}));
        // clang-format on

        unlink(LockFile().c_str());
        TestAgent backup;
        Prepare(backup, C::eJmBackup | C::eJmDataPhase);
        backup.m_dataPath.m_mediaParamFile = c.mediaFile;
        std::string user;
        backup.GetOSUserName(user);
        // The backup passes the instance as its first argument; the expected words end with the
        // user and then -data.
        backup.GetJobIdFromControlProc(c.instance, nullptr, nullptr, nullptr, nullptr, 0);
        // clang-format off
        EXPECT_EQ(sim::ReadStartLineWords(StartLine()),
                  (W{"-backup", "-cmid", c_commandId, "-fdid", "1", "-vh", "vh.example.com", "-appid", "5",
                     "-appType", "22", "-instid", "7", "-tf", c.tokenFile, "-kyorasbtparams", c.mediaFile,
                     "-mType", "0", "-u", user.substr(std::strlen(" -u ")), "-data"}));
        // clang-format on
    }
    KyVirtualClock::Disable();
}

TEST_F(ControlAgentTest, RacRestoreSendsThePseudoClient)
{
    KyVirtualClock::Enable();
    // Client 40 is the pseudo client whose name the restore must send.
    sim::AppMgr().AddClient(40, "racpseudo", "racpseudo.example.com");
    sim::RacClients().Add(c_clientId, c_commandId, 40, 70, 9);
    TestAgent agent;
    Prepare(agent, C::eJmRestore);
    agent.m_context->SetClientId(c_clientId);
    char dst[257] = "cl1";
    // For a RAC restore, the destination buffer is overwritten with the pseudo client's name, and
    // the type is sent as 80.
    agent.GetJobIdFromControlProc(c_commandId, "src1", dst, "inst", "set9", KY_APPTYPE_ORACLE_RAC);
    EXPECT_STREQ(dst, "racpseudo");
    EXPECT_NE(StartLine().find("-dcname racpseudo -iname \"inst\" -bkpsetname set9 -appType 80"), std::string::npos);
    KyVirtualClock::Disable();
}

TEST_F(ControlAgentTest, UnreadPseudoClientNameFailsTheStart)
{
    // The restore would name the channel's own client as its destination.
    KyVirtualClock::Enable();
    sim::AppMgr().AddClient(40, "racpseudo", "racpseudo.example.com");
    sim::RacClients().Add(c_clientId, c_commandId, 40, 70, 9);
    TestAgent agent;
    Prepare(agent, C::eJmRestore);
    agent.m_context->SetClientId(c_clientId);
    char dst[257] = "cl1";
    // Makes the lookup of the pseudo client's name fail.
    Sim().Fail(call::KYClient::getClientName, 1);
    EXPECT_EQ(agent.GetJobIdFromControlProc(c_commandId, "src1", dst, "inst", "set9", KY_APPTYPE_ORACLE_RAC), -1);
    // The destination keeps the channel's own client, and no start request is sent with it.
    EXPECT_STREQ(dst, "cl1");
    EXPECT_EQ(Sim().Count(call::CKyNetwork::Attach_RemoteCommand), 0u);
    EXPECT_TRUE(Sim().HasLog("Query of the name of RAC pseudo client [40] failed"));
    KyVirtualClock::Disable();
}

TEST_F(ControlAgentTest, FailedStartLeavesTheLockFile)
{
    KyVirtualClock::Enable();
    // The start request fails after the lock file was created.
    Sim().Fail(call::CKyNetwork::Attach_RemoteCommand);
    TestAgent agent;
    Prepare(agent, C::eJmBackup);
    EXPECT_EQ(agent.GetJobIdFromControlProc("orcl", nullptr, nullptr, nullptr, nullptr, 0), -1);
    // The lock stays, so later channels find it and wait instead of starting; no query is sent
    // after the failed start.
    EXPECT_EQ(access(LockFile().c_str(), F_OK), 0);
    EXPECT_EQ(Sim().Count(call::CKyNetwork::Attach_RemoteService), 0u);
    KyVirtualClock::Disable();
}

// The election in order: the channel that creates the lock file starts the
// control agent and queries it ten seconds later; a channel that finds the
// file waits twenty seconds more and only queries.
TEST_F(ControlAgentTest, StarterStartsThenQueriesOthersOnlyQuery)
{
    namespace Net = call::CKyNetwork;
    const int attaches = 20;
    const int attachTimeoutSec = 120;
    const int64_t queryPauseMs = 10000;
    const int64_t followerPauseMs = 20000;
    // 19 pauses of 10000 ms between 20 attaches: 190000 ms. The starter sleeps 10000 + 190000 =
    // 200000 ms; the follower waits 20000 more, 220000 ms.
    const int64_t retriesMs = (attaches - 1) * queryPauseMs;
    const struct {
        const char* name;
        bool lockFileBefore;
        int64_t sleptMs;
    } cases[] = {
        {"starter", false, queryPauseMs + retriesMs},
        {"follower", true, followerPauseMs + queryPauseMs + retriesMs},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // Fresh simulation for each case, so NextCallsAre sees only this case's calls.
        Sim().Reset();
        unlink(LockFile().c_str());
        if (c.lockFileBefore) {
            ASSERT_EQ(close(open(LockFile().c_str(), O_CREAT | O_WRONLY, 0600)), 0);
        }
        KyVirtualClock::Enable();
        // Every query attach fails, so all 20 attaches happen and the call returns -1.
        Sim().Fail(Net::Attach_RemoteService);
        TestAgent agent;
        Prepare(agent, C::eJmBackup | C::eJmDataPhase);
        // The control host is the context's control client.
        const std::string host = agent.m_context->GetCtrlClientName();
        std::vector<sim::ExpectedCall> calls;
        if (!c.lockFileBefore)
            calls = {{Net::Attach_RemoteCommand, host, "Kelbrant", sim::anyArg}, {Net::Disconnect, sim::anyArg}};
        calls.insert(calls.end(), attaches,
                     sim::ExpectedCall(Net::Attach_RemoteService, host, c_commandId, attachTimeoutSec));
        EXPECT_EQ(agent.GetJobIdFromControlProc("orcl", nullptr, nullptr, nullptr, nullptr, 0), -1);
        EXPECT_TRUE(NextCallsAre("CKyNetwork::", calls));
        EXPECT_EQ(KyVirtualClock::SleptMs(), c.sleptMs);
        KyVirtualClock::Disable();
    }
}

TEST_F(ControlAgentTest, QueryGivesUpAfterTwentyAttaches)
{
    // Ten seconds between two attempts, none after the last.
    const int attempts = 20;
    const int64_t pauseMs = 10000;
    KyVirtualClock::Enable();
    Sim().Fail(call::CKyNetwork::Attach_RemoteService);
    TestAgent agent;
    Prepare(agent, C::eJmBackup);
    EXPECT_EQ(agent.QueryJobIdFromControlProc(), -1);
    EXPECT_EQ(Sim().Count(call::CKyNetwork::Attach_RemoteService), static_cast<size_t>(attempts));
    // 19 pauses of 10000 ms: 190000 ms, which the log line reports as 190 secs.
    EXPECT_EQ(KyVirtualClock::SleptMs(), (attempts - 1) * pauseMs);
    EXPECT_EQ(LogLinesReading("connection with Control Proc failed after 190 secs) "), 1u);
    // After a failed query, no session is kept.
    EXPECT_EQ(agent.m_kysOASBT2, nullptr);
    KyVirtualClock::Disable();
}

TEST_F(ControlAgentTest, AStartAnsweredWithAnUnknownTypeFails)
{
    KyVirtualClock::Enable();
    // The start is answered with a message type the start step does not accept.
    sim::SetControlAgentStartAnswer({ORA_MSG_CONTROL_JOB_INFO, 0, "", 0});
    TestAgent agent;
    Prepare(agent, C::eJmBackup);
    EXPECT_EQ(agent.GetJobIdFromControlProc("orcl", nullptr, nullptr, nullptr, nullptr, 0), -1);
    EXPECT_EQ(LogLinesReading("Received Unknown msgType: " + std::to_string(ORA_MSG_CONTROL_JOB_INFO)), 1u);
    // A failed start sends no query.
    EXPECT_EQ(Sim().Count(call::CKyNetwork::Attach_RemoteService), 0u);
    KyVirtualClock::Disable();
}

TEST_F(ControlAgentTest, AReplyOfAnotherTypeIsNotReadAsTheJob)
{
    // A peer that answers the query with a reply of type KELBRANT_CREAT_SUCCESS instead of the
    // job.
    auto peer = controlagent::StartPeer(c_commandId, c_controlJobId, 1, KELBRANT_CREAT_SUCCESS);
    TestAgent agent;
    Prepare(agent, C::eJmBackup);
    agent.m_channelNumber = 9;
    EXPECT_EQ(agent.QueryJobIdFromControlProc(), -1);
    // The channel number set before the query stays as it is, because the reply is not read as a
    // job.
    EXPECT_EQ(agent.m_channelNumber, 9);
    // The session is kept for the job all the same.
    EXPECT_NE(agent.m_kysOASBT2, nullptr);
    // The test owns the kept session and frees it before waiting for the peer.
    delete agent.m_kysOASBT2;
    agent.m_kysOASBT2 = nullptr;
    EXPECT_TRUE(peer->Wait().Succeeded());
}

TEST_F(ControlAgentTest, JobTokenIsEmpty)
{
    TestAgent agent;
    char token[64] = "left over";
    // The token is emptied whatever the buffer held before.
    agent.GetJobTokenFromControlProc(token);
    EXPECT_STREQ(token, "");
}

}  // namespace
