/*
 * Tests that a job context turns its job record into the client command line and back into argv.
 * The parameterized test fills a context from one LineCase row, builds the line, and checks three
 * things: the exact text, that CommandLineToArgv splits it the same way a blank-splitting reader
 * would, and that a second build gives the same line. The single tests cover the VSS decision and
 * its failed reads, the longest record, tokens that would split the line, and the channel
 * parameter file name. SetUp and TearDown keep ORA_TEMP_DIR pointed at the fixture's temporary
 * directory for the duration of each test.
 */
#include <climits>
#include <cstdlib>
#include <cstring>
#include <ostream>
#include <sstream>
#include <string>
#include <vector>

#include "appmgr/OracleBackpack.h"
#include "info/KyPaths.h"
#include "sim/Simulation.h"
#include "tests/context/ContextTestSupport.h"
#include "tests/support/ReadAnswers.h"

namespace {

// The mode bits are copied as unsigned long long so that rows can OR them into one mode word
// without narrowing.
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

// One job record and the line it must give. A case names only what differs
// from the record most rows share: Fendral id 1, subclient 5, client 2,
// instance 7, Oracle, job 12, datafile restore on, everything else unset.
struct LineCase {
    // Only the name is required; every other field keeps its shared default until a builder call
    // overrides it.
    explicit LineCase(const char* caseName) : name(caseName) {}

    LineCase& Mode(unsigned long long value) { return Set(mode, value); }
    // Sets all four ids together, because rows that change one id usually change the others as
    // well.
    LineCase& Ids(long fendral, long subclient, unsigned client, long instance)
    {
        fendralId = fendral;
        subclientId = subclient;
        clientId = client;
        instanceId = instance;
        return *this;
    }
    LineCase& AppType(int value) { return Set(appType, value); }
    // A null token leaves the context's token unset, so no -jt word is expected.
    LineCase& Job(long long id, const char* jobToken = nullptr)
    {
        token = jobToken;
        return Set(jobId, id);
    }
    LineCase& Levels(int oraBackupMode, int backupLevel)
    {
        backupMode = oraBackupMode;
        return Set(level, backupLevel);
    }
    LineCase& CopyPrec(int value) { return Set(copyPrec, value); }
    LineCase& Streams(int value) { return Set(streams, value); }
    LineCase& NoDatafiles() { return Set(datafiles, false); }
    LineCase& StartTime(long long value) { return Set(startTime, value); }
    LineCase& OscSubTask(unsigned long long oscSubclient, unsigned long long subTask)
    {
        oscSubclientId = oscSubclient;
        return Set(subTaskId, subTask);
    }
    LineCase& SessionServer() { return Set(sessionServer, true); }
    LineCase& VhOffline() { return Set(vhOffline, true); }
    LineCase& Expect(const char* text) { return Set(line, text); }

    const char* name;
    unsigned long long mode = 0;
    long fendralId = 1;
    long subclientId = 5;
    unsigned clientId = 2;
    long instanceId = 7;
    int appType = KY_APPTYPE_ORACLE;
    long long jobId = 12;
    const char* token = nullptr;
    int backupMode = 0;
    int level = 0;
    int copyPrec = 0;
    int streams = 0;
    bool datafiles = true;
    long long startTime = 0;
    unsigned long long oscSubclientId = 0;
    unsigned long long subTaskId = 0;
    bool sessionServer = false;
    bool vhOffline = false;
    // The exact command line the row must produce, compared as a whole string, including leading
    // and repeated blanks.
    const char* line = "";

private:
    // Assigns one field and returns the case, so that builder calls chain in a single expression.
    template <typename Field, typename Value>
    LineCase& Set(Field& field, Value value)
    {
        field = value;
        return *this;
    }
};
// gtest prints each parameter through this, so failures and test names show the case name rather
// than the struct's bytes.
inline void PrintTo(const LineCase& c, std::ostream* os) { *os << c.name; }

// The words of a line as any reader that splits on runs of blanks sees them.
std::vector<std::string> Words(const std::string& line)
{
    // Stream extraction skips spaces, tabs and newlines alike, so a run of three blanks yields no
    // empty word.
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
        // The last argument, 1, overwrites any value left in ORA_TEMP_DIR by the environment or by
        // an earlier test.
        setenv("ORA_TEMP_DIR", TempDir().c_str(), 1);
    }
    void TearDown() override
    {
        // The variable is unset before the base teardown, so no later test sees this fixture's
        // directory.
        unsetenv("ORA_TEMP_DIR");
        ContextFixture::TearDown();
    }

    // Copies every field of the case into a fresh context built for the case's mode and
    // application type.
    void MakeRecord(const LineCase& c)
    {
        MakeContext(c.mode, static_cast<KYAppType>(c.appType));
        ctx->SetFendralId(c.fendralId);
        ctx->SetSubclientId(c.subclientId);
        ctx->SetClientId(c.clientId);
        ctx->SetInstanceId(c.instanceId);
        ctx->SetJobId(c.jobId);
        if (c.token) {
            // This ASSERT returns only from MakeRecord, so a refused token still lets the calling
            // test go on.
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

    // Returns the words CommandLineToArgv made from the current line, or an empty list when it
    // returns null.
    std::vector<std::string> Argv()
    {
        int count = -1;
        char** argv = ctx->CommandLineToArgv(count);
        std::vector<std::string> words;
        if (!argv)
            return words;
        for (int i = 0; i < count; ++i)
            words.push_back(argv[i]);
        // The array must end with a null entry after the last word, as main's argv does.
        EXPECT_EQ(argv[count], nullptr);
        // The whole array is released with a single free call.
        std::free(argv);
        return words;
    }
};

// Builds the line for one row, checks its text and its split, checks that the token is masked in
// the log, and checks that a rebuild matches.
TEST_P(CommandLineTest, LineInFixedOrderAndParsedBack)
{
    const LineCase& c = GetParam();
    MakeRecord(c);
    TAVError err = ctx->FillCommandLineArgs();
    ASSERT_FALSE(err.IsError()) << err.GetErrorStr();
    // In the rows, a backup line starts with BACKUP and a restore line with a blank. Restore
    // writes -rcp and -p, with control, data and table phases giving 1, 2 and 3, plus -df when
    // datafile restore is on. Backup writes -jt, -bal, -t and -data, or -logs for a logs-only
    // phase. -snap, -tr and -snapClone appear only with the snapshot bit.
    EXPECT_EQ(std::string(ctx->GetClientCommandLine()), c.line);
    // Equal word lists mean that no value carried a blank or a quote that would change how the
    // line splits.
    EXPECT_EQ(Argv(), Words(c.line));
    // The token never reaches the log.
    if (c.token) {
        EXPECT_FALSE(Sim().HasLog(c.token));
        // The log shows three asterisks after -jt in place of the token itself.
        EXPECT_TRUE(Sim().HasLog(" -jt ***"));
    }
    // A second call rebuilds the line from empty.
    ASSERT_FALSE(ctx->FillCommandLineArgs().IsError());
    EXPECT_EQ(std::string(ctx->GetClientCommandLine()), c.line);
}

// clang-format off
const LineCase c_lines[] = {
    LineCase("plain restore").Mode(c_restore).Ids(2, 5, 3, 4).Job(7)
        .Expect(" -jm 2 -a 2:5 -cl 3 -ins 4 -at 22 -j 7 -rcp 0 -ms 0 -df"),
    LineCase("data backup with token").Mode(c_backup | c_dataPhase | c_offline).Job(1234, "tok-9f3").Levels(2, 1)
        .CopyPrec(4).Streams(3)
        .Expect("BACKUP -jm 40961 -a 1:5 -cl 2 -ins 7 -at 22 -j 1234 -jt tok-9f3 -bal 2 -t 1 -ms 3 -data"),
    LineCase("both backup phases write data only").Mode(c_backup | c_dataPhase | c_logsPhase)
        .AppType(KY_APPTYPE_ORACLE_RAC).Levels(0, 2).Streams(2)
        .Expect("BACKUP -jm 98305 -a 1:5 -cl 2 -ins 7 -at 80 -j 12 -bal 0 -t 2 -ms 2 -data"),
    LineCase("logs backup").Mode(c_backup | c_logsPhase).Streams(1)
        .Expect("BACKUP -jm 65537 -a 1:5 -cl 2 -ins 7 -at 22 -j 12 -bal 0 -t 0 -ms 1 -logs"),
    LineCase("control and table phase take the first").Mode(c_restore | c_ctrlRestore | c_tableRestore).CopyPrec(3)
        .Streams(1)
        .Expect(" -jm 655362 -a 1:5 -cl 2 -ins 7 -at 22 -j 12 -rcp 3 -ms 1 -p 1 -df"),
    LineCase("snapshot table restore").Mode(c_restore | c_ctrlRestore | c_tableRestore | c_snapshot).CopyPrec(3)
        .Streams(1)
        .Expect(" -jm 2752514 -a 1:5 -cl 2 -ins 7 -at 22 -j 12 -rcp 3 -ms 1 -p 1 -df -snap -tr"),
    LineCase("data phase without datafiles").Mode(c_restore | c_dataRestore).Streams(2).NoDatafiles()
        .Expect(" -jm 262146 -a 1:5 -cl 2 -ins 7 -at 22 -j 12 -rcp 0 -ms 2 -p 2"),
    LineCase("table phase").Mode(c_restore | c_tableRestore).Streams(2)
        .Expect(" -jm 524290 -a 1:5 -cl 2 -ins 7 -at 22 -j 12 -rcp 0 -ms 2 -p 3 -df"),
    LineCase("snap clone").Mode(c_restore | c_snapshot | c_snapClone).Streams(2)
        .Expect(" -jm 6291458 -a 1:5 -cl 2 -ins 7 -at 22 -j 12 -rcp 0 -ms 2 -df -snap -snapClone"),
    LineCase("clone, table and vss bits without snapshot").Mode(c_restore | c_snapClone | c_tableRestore | c_vss)
        .Streams(2)
        .Expect(" -jm 13107202 -a 1:5 -cl 2 -ins 7 -at 22 -j 12 -rcp 0 -ms 2 -p 3 -df"),
    LineCase("tool, table browse, preview")
        .Mode(c_backup | c_dataPhase | c_commandTool | c_tableBrowse | c_preview).Streams(2)
        .Expect("BACKUP -jm 84967425 -a 1:5 -cl 2 -ins 7 -at 22 -j 12 -bal 0 -t 0 -ms 2 -data -vexcmdoracle -tc "
                "-PREVIEW"),
    LineCase("osc sub-task with session server and offline").Mode(c_backup | c_logsPhase).Ids(1, 0, 2, 7).Job(250)
        .Streams(1).StartTime(170).OscSubTask(31, 250).SessionServer().VhOffline()
        .Expect("BACKUP -jm 65537 -a 1:0 -cl 2 -ins 7 -at 22 -j 250 -bal 0 -t 0 -ms 1 -logs -startTime 170 "
                "-oscAppId 31 -subTaskId 250   -useKyNwSrv -vhOffLine"),
    LineCase("offline word alone").Mode(c_restore).VhOffline()
        .Expect(" -jm 2 -a 1:5 -cl 2 -ins 7 -at 22 -j 12 -rcp 0 -ms 0 -df -vhOffLine"),
    LineCase("negative job id").Mode(c_restore).Ids(-1, -2, 0, -3).AppType(0).Job(-5).CopyPrec(-1).Streams(-1)
        .StartTime(-4)
        .Expect(" -jm 2 -a -1:-2 -cl 0 -ins -3 -at 0 -j -5 -rcp -1 -ms -1 -df -startTime -4"),
};
// clang-format on

INSTANTIATE_TEST_SUITE_P(Records, CommandLineTest, ::testing::ValuesIn(c_lines), CaseName());

// Reuses the parameterized fixture's setup and helpers for single tests that never call GetParam.
class CommandLineCasesTest : public CommandLineTest {};

TEST_F(CommandLineCasesTest, VssDecisionFollowsTheJobModeWord)
{
    Subclient().Set("allowVssForSnapbackup", "1");
    // Starts from the token-carrying backup row and swaps its mode for a snapshot data backup.
    LineCase c = c_lines[1];
    c.mode = c_backup | c_dataPhase | c_snapshot;
    MakeRecord(c);
    // Gives the context a sub-client, so that the allowVssForSnapbackup option is read through it.
    ctx->SetSubclientForTest(new OracleBackpack(c_subclientId));
    ASSERT_FALSE(ctx->FillCommandLineArgs().IsError());
    const std::string first = ctx->GetClientCommandLine();
    // The -jm word is written before the VSS decision sets the VSS bit, so the first line still
    // shows the mode without it.
    EXPECT_NE(first.find(" -jm 2129921 "), std::string::npos) << first;  // without the VSS bit
    EXPECT_NE(first.find(" -data -snap -vss"), std::string::npos) << first;
    EXPECT_TRUE(ctx->GetJobMode() & c_vss);
    EXPECT_TRUE(Sim().HasLog("Doing VSS backup"));

    ASSERT_FALSE(ctx->FillCommandLineArgs().IsError());
    // On the second build the mode word already holds the VSS bit set by the first build.
    EXPECT_NE(std::string(ctx->GetClientCommandLine()).find(" -jm 10518529 "), std::string::npos);

    // A subclient that does not allow VSS, or a restore, adds nothing.
    Subclient().Set("allowVssForSnapbackup", "0");
    // A fresh record clears the VSS bit left in the mode word by the builds above.
    MakeRecord(c);
    ctx->SetSubclientForTest(new OracleBackpack(c_subclientId));
    ASSERT_FALSE(ctx->FillCommandLineArgs().IsError());
    EXPECT_EQ(std::string(ctx->GetClientCommandLine()).find("-vss"), std::string::npos);
    EXPECT_FALSE(ctx->GetJobMode() & c_vss);
}

TEST_F(CommandLineCasesTest, VssReadFailedBuildsNoLineNotSetNoVss)
{
    // A line without " -vss" would run the snapshot another way than the
    // sub-client asks; a failed read is no answer. A flag not set is no VSS.
    for (const long long answer : {readanswer::c_failed, readanswer::c_notSet}) {
        SCOPED_TRACE(answer);
        // Each pass resets the simulation and reseeds the base state, so the previous pass's armed
        // fault and event counts do not carry over.
        Sim().Reset();
        SeedBase();
        Subclient().Set("allowVssForSnapbackup", "1");
        LineCase c = c_lines[1];
        c.mode = c_backup | c_dataPhase | c_snapshot;
        MakeRecord(c);
        ctx->SetSubclientForTest(new OracleBackpack(c_subclientId));
        // Arms the VSS option query to answer with this pass's value instead of reading the stored
        // "1".
        Sim().Fail(sim::call::Subclient::isAllowVssForSnapbackup, 0, answer);
        const size_t raised = Sim().Count(sim::call::EvEvent::MajorEvent);
        TAVError err = ctx->FillCommandLineArgs();
        SimFixture::ExpectArmedFaultsFired();
        EXPECT_FALSE(ctx->GetJobMode() & c_vss);
        const char* failure = "Query of sub-client option [isAllowVssForSnapbackup] failed.";
        // A failed read must end in the quoted error message; a not-set answer passes null as the
        // expected message.
        ASSERT_TRUE(readanswer::EndedAsArmed(err, answer == readanswer::c_failed ? failure : nullptr));
        if (answer == readanswer::c_notSet) {
            const std::string line = ctx->GetClientCommandLine();
            EXPECT_NE(line.find(" -snap"), std::string::npos) << line;
            EXPECT_EQ(line.find(" -vss"), std::string::npos) << line;
            continue;
        }
        // The failed read raises exactly one major event and leaves the line empty rather than
        // building it without -vss.
        EXPECT_EQ(Sim().Count(sim::call::EvEvent::MajorEvent), raised + 1);
        EXPECT_STREQ(ctx->GetClientCommandLine(), "");
    }
}

TEST_F(CommandLineCasesTest, LongestRecordFitsTheBufferAndParsesBack)
{
    // The token is one character shorter than kJMTokenSize, the longest that the size allows.
    const std::string token(DbContext::kJMTokenSize - 1, 't');
    // Every number takes its widest printed form: the most negative signed values and the largest
    // unsigned ones, with all mode bits set.
    LineCase c = LineCase("longest")
                     .Mode(~0ULL)
                     .Ids(LONG_MIN, LONG_MIN, UINT_MAX, LONG_MIN)
                     .AppType(INT_MIN)
                     .Job(LLONG_MIN, token.c_str())
                     .Levels(INT_MIN, INT_MIN)
                     .CopyPrec(INT_MIN)
                     .Streams(INT_MIN)
                     .StartTime(LLONG_MIN)
                     .OscSubTask(ULLONG_MAX, ULLONG_MAX)
                     .SessionServer()
                     .VhOffline();
    MakeRecord(c);
    ASSERT_FALSE(ctx->FillCommandLineArgs().IsError());
    const std::string line = ctx->GetClientCommandLine();
    // Even this record stays below a 1024-byte line.
    EXPECT_LT(line.size(), 1024u);
    // With every bit set, -jm prints the mode as 18446744073709551615, the decimal form of the
    // whole unsigned word.
    EXPECT_EQ(line.rfind("BACKUP -jm 18446744073709551615 -a -9223372036854775808:-9223372036854775808", 0), 0u)
        << line;
    EXPECT_NE(line.find(" -jt " + token + " -bal "), std::string::npos);
    EXPECT_EQ(Argv(), Words(line));
    // The offline word stays last even when every optional word is present.
    EXPECT_EQ(Words(line).back(), "-vhOffLine");
}

TEST_F(CommandLineCasesTest, TokenThatWouldSplitTheLineIsRefused)
{
    // Each token holds one refused kind of character: a space, a tab, a quote, a backslash in the
    // middle or at the end, a newline, or DEL.
    for (const char* token : {"abc -ins 99", "abc\t-ins", "ab\"c", "ab\\c", "ab\\", "ab\nc", "ab\x7f"}) {
        SCOPED_TRACE(token);
        MakeRecord(c_lines[1]);
        // A good line is built first, so the test can show that the refusal also clears a line
        // built earlier.
        ASSERT_FALSE(ctx->FillCommandLineArgs().IsError());  // first a good line
        ASSERT_TRUE(ctx->SetJMToken(token));
        const size_t raised = Sim().Count(sim::call::EvEvent::MajorEvent);
        TAVError err = ctx->FillCommandLineArgs();
        ASSERT_TRUE(err.IsError());
        EXPECT_EQ(err.GetErrorStr(),
                  "Job-manager token holds a blank, a quote, a backslash or a control character; no command line is "
                  "built.");
        EXPECT_EQ(Sim().Count(sim::call::EvEvent::MajorEvent), raised + 1);
        EXPECT_STREQ(ctx->GetClientCommandLine(), "");
        // The refused token must not appear in the log either.
        EXPECT_FALSE(Sim().HasLog(token));
    }
}

TEST_F(CommandLineCasesTest, ChannelParameterFileName)
{
    char temp[1024];
    ASSERT_EQ(GetTrelvanBaseTempPath(temp, sizeof(temp)), 0);
    // The name is the base temporary path followed by /ora_channel_ and the job id, for example
    // /ora_channel_987.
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
    // On a short buffer the first byte is zeroed, so a caller that ignores the error sees an empty
    // name rather than a truncated one.
    EXPECT_EQ(shortBuffer[0], '\0');  // no cut name left to use

    // No room even for the temporary directory.
    char tiny[4];
    const size_t raised = Sim().Count(sim::call::EvEvent::MajorEvent);
    err = ctx->GetConfigureChannelParamFile(tiny, sizeof(tiny));
    ASSERT_TRUE(err.IsError());
    EXPECT_EQ(err.GetErrorStr(), "Failed to Get Temp Directory");
    EXPECT_EQ(err.GetMessage().GetMessageID(), C::c_evTempDirFailed);
    EXPECT_FALSE(err.IsAlreadySent());
    // This error is returned without raising a major event, which matches IsAlreadySent being
    // false.
    EXPECT_EQ(Sim().Count(sim::call::EvEvent::MajorEvent), raised);

    // A negative job id is printed with its minus sign, giving ora_channel_-42.
    ctx->SetJobId(-42);
    ASSERT_FALSE(ctx->GetConfigureChannelParamFile(name, sizeof(name)).IsError());
    EXPECT_EQ(std::string(name), std::string(temp) + "/ora_channel_-42");
}

}  // namespace
