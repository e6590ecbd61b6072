#include <climits>
#include <cstdlib>
#include <cstring>
#include <sstream>
#include <string>
#include <vector>

#include "appmgr/OracleBackpack.h"
#include "context/ContextTestSupport.h"
#include "info/KyPaths.h"
#include "sim/Simulation.h"

namespace {

const unsigned long long c_backup = C::eJmBackup;
const unsigned long long c_restore = C::eJmRestore;
const unsigned long long c_offline = C::eJmOffline;
const unsigned long long c_dataPhase = C::eJmDataPhase;
const unsigned long long c_logsPhase = C::eJmLogsPhase;
const unsigned long long c_ctrlRestore = C::eJmCtrlRestorePhase;
const unsigned long long c_dataRestore = C::eJmDataRestorePhase;
const unsigned long long c_tableRestore = C::eJmTableRestore;
const unsigned long long c_commandTool = C::eJmCommandTool;
const unsigned long long c_snapshot = C::eJmSnapshot;
const unsigned long long c_snapClone = C::eJmSnapClone;
const unsigned long long c_vss = C::eJmVss;
const unsigned long long c_preview = C::eJmPreview;
const unsigned long long c_tableBrowse = C::eJmTableBrowse;

// One job record and the line it must give.
struct LineCase {
    const char* name;
    unsigned long long mode;
    long fendralId;
    long subclientId;
    unsigned clientId;
    long instanceId;
    int appType;
    long long jobId;
    const char* token;
    int backupMode;
    int level;
    int copyPrec;
    int streams;
    bool datafiles;
    long long startTime;
    unsigned long long oscSubclientId;
    unsigned long long subTaskId;
    bool sessionServer;
    bool vhOffline;
    const char* line;
};

// The words of a line as any reader that splits on runs of blanks sees them.
std::vector<std::string> Words(const std::string& line)
{
    std::istringstream in(line);
    std::vector<std::string> words;
    for (std::string word; in >> word;)
        words.push_back(word);
    return words;
}

class CommandLineTest : public ContextFixture, public ::testing::WithParamInterface<LineCase> {
protected:
    void SetUp() override
    {
        ContextFixture::SetUp();
        setenv("ORA_TEMP_DIR", TempDir().c_str(), 1);
    }
    void TearDown() override
    {
        unsetenv("ORA_TEMP_DIR");
        ContextFixture::TearDown();
    }

    void MakeRecord(const LineCase& c)
    {
        MakeContext(c.mode, static_cast<KYAppType>(c.appType));
        ctx->SetFendralId(c.fendralId);
        ctx->SetSubclientId(c.subclientId);
        ctx->SetClientId(c.clientId);
        ctx->SetInstanceId(c.instanceId);
        ctx->SetJobId(c.jobId);
        if (c.token) {
            ASSERT_TRUE(ctx->SetJMToken(c.token));
        }
        ctx->SetOraBkpMode(c.backupMode);
        ctx->SetBkpLevel(c.level);
        ctx->SetCopyPrec(c.copyPrec);
        ctx->SetStreams(c.streams);
        ctx->SetDatafileRestore(c.datafiles);
        ctx->SetBackupStartTime(c.startTime);
        ctx->SetOscSubclientId(c.oscSubclientId);
        ctx->SetSubTaskId(c.subTaskId, true);
        ctx->SetKySessionServerMode(c.sessionServer);
        ctx->SetVHOffline(c.vhOffline);
    }

    std::vector<std::string> Argv()
    {
        int count = -1;
        char** argv = ctx->CommandLineToArgv(count);
        std::vector<std::string> words;
        if (!argv)
            return words;
        for (int i = 0; i < count; ++i)
            words.push_back(argv[i]);
        EXPECT_EQ(argv[count], nullptr);
        std::free(argv);
        return words;
    }
};

TEST_P(CommandLineTest, LineInFixedOrderAndParsedBack)
{
    const LineCase& c = GetParam();
    MakeRecord(c);
    TAVError err = ctx->FillCommandLineArgs();
    ASSERT_FALSE(err.IsError()) << err.GetErrorStr();
    EXPECT_EQ(std::string(ctx->GetClientCommandLine()), c.line);
    EXPECT_EQ(Argv(), Words(c.line));
    // The token never reaches the log.
    if (c.token) {
        EXPECT_FALSE(Sim().HasLog(c.token));
        EXPECT_TRUE(Sim().HasLog(" -jt ***"));
    }
    // A second call rebuilds the line from empty.
    ASSERT_FALSE(ctx->FillCommandLineArgs().IsError());
    EXPECT_EQ(std::string(ctx->GetClientCommandLine()), c.line);
}

const LineCase c_lines[] = {
    {"plain restore",
     c_restore,
     2,
     5,
     3,
     4,
     KY_APPTYPE_ORACLE,
     7,
     nullptr,
     0,
     0,
     0,
     0,
     true,
     0,
     0,
     0,
     false,
     false,
     " -jm 2 -a 2:5 -cl 3 -ins 4 -at 22 -j 7 -rcp 0 -ms 0 -df"},
    {"data backup with token",
     c_backup | c_dataPhase | c_offline,
     1,
     5,
     2,
     7,
     KY_APPTYPE_ORACLE,
     1234,
     "tok-9f3",
     2,
     1,
     4,
     3,
     true,
     0,
     0,
     0,
     false,
     false,
     "BACKUP -jm 40961 -a 1:5 -cl 2 -ins 7 -at 22 -j 1234 -jt tok-9f3 -bal 2 -t 1 -ms 3 -data"},
    {"both backup phases write data only",
     c_backup | c_dataPhase | c_logsPhase,
     1,
     5,
     2,
     7,
     KY_APPTYPE_ORACLE_RAC,
     12,
     nullptr,
     0,
     2,
     0,
     2,
     true,
     0,
     0,
     0,
     false,
     false,
     "BACKUP -jm 98305 -a 1:5 -cl 2 -ins 7 -at 80 -j 12 -bal 0 -t 2 -ms 2 -data"},
    {"logs backup",
     c_backup | c_logsPhase,
     1,
     5,
     2,
     7,
     KY_APPTYPE_ORACLE,
     12,
     nullptr,
     0,
     0,
     0,
     1,
     true,
     0,
     0,
     0,
     false,
     false,
     "BACKUP -jm 65537 -a 1:5 -cl 2 -ins 7 -at 22 -j 12 -bal 0 -t 0 -ms 1 -logs"},
    {"control and table phase take the first",
     c_restore | c_ctrlRestore | c_tableRestore,
     1,
     5,
     2,
     7,
     KY_APPTYPE_ORACLE,
     12,
     nullptr,
     0,
     0,
     3,
     1,
     true,
     0,
     0,
     0,
     false,
     false,
     " -jm 655362 -a 1:5 -cl 2 -ins 7 -at 22 -j 12 -rcp 3 -ms 1 -p 1 -df"},
    {"snapshot table restore",
     c_restore | c_ctrlRestore | c_tableRestore | c_snapshot,
     1,
     5,
     2,
     7,
     KY_APPTYPE_ORACLE,
     12,
     nullptr,
     0,
     0,
     3,
     1,
     true,
     0,
     0,
     0,
     false,
     false,
     " -jm 2752514 -a 1:5 -cl 2 -ins 7 -at 22 -j 12 -rcp 3 -ms 1 -p 1 -df -snap -tr"},
    {"data phase without datafiles",
     c_restore | c_dataRestore,
     1,
     5,
     2,
     7,
     KY_APPTYPE_ORACLE,
     12,
     nullptr,
     0,
     0,
     0,
     2,
     false,
     0,
     0,
     0,
     false,
     false,
     " -jm 262146 -a 1:5 -cl 2 -ins 7 -at 22 -j 12 -rcp 0 -ms 2 -p 2"},
    {"table phase",
     c_restore | c_tableRestore,
     1,
     5,
     2,
     7,
     KY_APPTYPE_ORACLE,
     12,
     nullptr,
     0,
     0,
     0,
     2,
     true,
     0,
     0,
     0,
     false,
     false,
     " -jm 524290 -a 1:5 -cl 2 -ins 7 -at 22 -j 12 -rcp 0 -ms 2 -p 3 -df"},
    {"snap clone",
     c_restore | c_snapshot | c_snapClone,
     1,
     5,
     2,
     7,
     KY_APPTYPE_ORACLE,
     12,
     nullptr,
     0,
     0,
     0,
     2,
     true,
     0,
     0,
     0,
     false,
     false,
     " -jm 6291458 -a 1:5 -cl 2 -ins 7 -at 22 -j 12 -rcp 0 -ms 2 -df -snap -snapClone"},
    {"clone, table and vss bits without snapshot",
     c_restore | c_snapClone | c_tableRestore | c_vss,
     1,
     5,
     2,
     7,
     KY_APPTYPE_ORACLE,
     12,
     nullptr,
     0,
     0,
     0,
     2,
     true,
     0,
     0,
     0,
     false,
     false,
     " -jm 13107202 -a 1:5 -cl 2 -ins 7 -at 22 -j 12 -rcp 0 -ms 2 -p 3 -df"},
    {"tool, table browse, preview",
     c_backup | c_dataPhase | c_commandTool | c_tableBrowse | c_preview,
     1,
     5,
     2,
     7,
     KY_APPTYPE_ORACLE,
     12,
     nullptr,
     0,
     0,
     0,
     2,
     true,
     0,
     0,
     0,
     false,
     false,
     "BACKUP -jm 84967425 -a 1:5 -cl 2 -ins 7 -at 22 -j 12 -bal 0 -t 0 -ms 2 -data -vexcmdoracle -tc -PREVIEW"},
    {"osc sub-task with session server and offline",
     c_backup | c_logsPhase,
     1,
     0,
     2,
     7,
     KY_APPTYPE_ORACLE,
     250,
     nullptr,
     0,
     0,
     0,
     1,
     true,
     170,
     31,
     250,
     true,
     true,
     "BACKUP -jm 65537 -a 1:0 -cl 2 -ins 7 -at 22 -j 250 -bal 0 -t 0 -ms 1 -logs -startTime 170 -oscAppId 31 "
     "-subTaskId 250   -useKyNwSrv -vhOffLine"},
    {"offline word alone",
     c_restore,
     1,
     5,
     2,
     7,
     KY_APPTYPE_ORACLE,
     12,
     nullptr,
     0,
     0,
     0,
     0,
     true,
     0,
     0,
     0,
     false,
     true,
     " -jm 2 -a 1:5 -cl 2 -ins 7 -at 22 -j 12 -rcp 0 -ms 0 -df -vhOffLine"},
    {"negative job id",
     c_restore,
     -1,
     -2,
     0,
     -3,
     0,
     -5,
     nullptr,
     0,
     0,
     -1,
     -1,
     true,
     -4,
     0,
     0,
     false,
     false,
     " -jm 2 -a -1:-2 -cl 0 -ins -3 -at 0 -j -5 -rcp -1 -ms -1 -df -startTime -4"},
};

INSTANTIATE_TEST_SUITE_P(Records, CommandLineTest, ::testing::ValuesIn(c_lines), CaseName());

class CommandLineCasesTest : public CommandLineTest {};

TEST_F(CommandLineCasesTest, VssDecisionFollowsTheJobModeWord)
{
    Subclient().Set("allowVssForSnapbackup", "1");
    LineCase c = c_lines[1];
    c.mode = c_backup | c_dataPhase | c_snapshot;
    MakeRecord(c);
    ctx->SetSubclientForTest(new OracleBackpack(c_subclientId));
    ASSERT_FALSE(ctx->FillCommandLineArgs().IsError());
    const std::string first = ctx->GetClientCommandLine();
    EXPECT_NE(first.find(" -jm 2129921 "), std::string::npos) << first;  // without the VSS bit
    EXPECT_NE(first.find(" -data -snap -vss"), std::string::npos) << first;
    EXPECT_TRUE(ctx->GetJobMode() & c_vss);
    EXPECT_TRUE(Sim().HasLog("Doing VSS backup"));

    ASSERT_FALSE(ctx->FillCommandLineArgs().IsError());
    EXPECT_NE(std::string(ctx->GetClientCommandLine()).find(" -jm 10518529 "), std::string::npos);

    // A subclient that does not allow VSS, or a restore, adds nothing.
    Subclient().Set("allowVssForSnapbackup", "0");
    MakeRecord(c);
    ctx->SetSubclientForTest(new OracleBackpack(c_subclientId));
    ASSERT_FALSE(ctx->FillCommandLineArgs().IsError());
    EXPECT_EQ(std::string(ctx->GetClientCommandLine()).find("-vss"), std::string::npos);
    EXPECT_FALSE(ctx->GetJobMode() & c_vss);
}

TEST_F(CommandLineCasesTest, LongestRecordFitsTheBufferAndParsesBack)
{
    const std::string token(DbContext::kJMTokenSize - 1, 't');
    LineCase c = {"longest", ~0ULL,         LONG_MIN,   LONG_MIN, UINT_MAX, LONG_MIN, INT_MIN,
                  LLONG_MIN, token.c_str(), INT_MIN,    INT_MIN,  INT_MIN,  INT_MIN,  true,
                  LLONG_MIN, ULLONG_MAX,    ULLONG_MAX, true,     true,     ""};
    MakeRecord(c);
    ASSERT_FALSE(ctx->FillCommandLineArgs().IsError());
    const std::string line = ctx->GetClientCommandLine();
    EXPECT_LT(line.size(), 1024u);
    EXPECT_EQ(line.rfind("BACKUP -jm 18446744073709551615 -a -9223372036854775808:-9223372036854775808", 0), 0u)
        << line;
    EXPECT_NE(line.find(" -jt " + token + " -bal "), std::string::npos);
    EXPECT_EQ(Argv(), Words(line));
    EXPECT_EQ(Words(line).back(), "-vhOffLine");
}

TEST_F(CommandLineCasesTest, TokenThatWouldSplitTheLineIsRefused)
{
    for (const char* token : {"abc -ins 99", "abc\t-ins", "ab\"c", "ab\nc", "ab\x7f"}) {
        SCOPED_TRACE(token);
        MakeRecord(c_lines[1]);
        ASSERT_FALSE(ctx->FillCommandLineArgs().IsError());  // first a good line
        ASSERT_TRUE(ctx->SetJMToken(token));
        const size_t raised = Sim().Count(sim::call::EvEvent::MajorEvent);
        TAVError err = ctx->FillCommandLineArgs();
        ASSERT_TRUE(err.IsError());
        EXPECT_EQ(err.GetErrorStr(),
                  "Job-manager token holds a blank, a quote or a control character; no command line is built.");
        EXPECT_EQ(Sim().Count(sim::call::EvEvent::MajorEvent), raised + 1);
        EXPECT_STREQ(ctx->GetClientCommandLine(), "");
        EXPECT_FALSE(Sim().HasLog(token));
    }
}

TEST_F(CommandLineCasesTest, ChannelParameterFileName)
{
    char temp[1024];
    ASSERT_EQ(GetTrelvanBaseTempPath(temp, sizeof(temp)), 0);
    const std::string expected = std::string(temp) + "/ora_channel_987";

    MakeContext(c_backup | c_dataPhase);
    ctx->SetJobId(987);
    char name[1024];
    ASSERT_FALSE(ctx->GetConfigureChannelParamFile(name, sizeof(name)).IsError());
    EXPECT_EQ(std::string(name), expected);

    // Exactly the room the name needs, and one byte less.
    std::vector<char> exact(expected.size() + 1);
    ASSERT_FALSE(ctx->GetConfigureChannelParamFile(exact.data(), exact.size()).IsError());
    EXPECT_EQ(std::string(exact.data()), expected);
    std::vector<char> shortBuffer(expected.size(), 'x');
    TAVError err = ctx->GetConfigureChannelParamFile(shortBuffer.data(), shortBuffer.size());
    ASSERT_TRUE(err.IsError());
    EXPECT_FALSE(err.IsAlreadySent());
    EXPECT_EQ(shortBuffer[0], '\0');  // no cut name left to use

    // No room even for the temporary directory.
    char tiny[4];
    const size_t raised = Sim().Count(sim::call::EvEvent::MajorEvent);
    err = ctx->GetConfigureChannelParamFile(tiny, sizeof(tiny));
    ASSERT_TRUE(err.IsError());
    EXPECT_EQ(err.GetErrorStr(), "Failed to Get Temp Directory");
    EXPECT_EQ(err.GetMessage().GetMessageID(), 0x48000012u);
    EXPECT_FALSE(err.IsAlreadySent());
    EXPECT_EQ(Sim().Count(sim::call::EvEvent::MajorEvent), raised);

    ctx->SetJobId(-42);
    ASSERT_FALSE(ctx->GetConfigureChannelParamFile(name, sizeof(name)).IsError());
    EXPECT_EQ(std::string(name), std::string(temp) + "/ora_channel_-42");
}

}  // namespace
