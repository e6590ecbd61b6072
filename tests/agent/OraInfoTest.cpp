/*
 * Each test sets a job mode through Start or GiveContext, usually connects, and queues a simulated
 * answer or error for a request prefix. It then calls one agent method and reads back the request
 * texts recorded, the values stored in the context, the first-error text and the pending codes
 * sent. Parameterized suites keep one case table per request kind, and PrintTo overloads and name
 * lambdas label each case by name. Tests that build their own agent and ClOraInfo do so to vary
 * the browse argument or to capture what the agent sends to a browser.
 */
#include <ostream>
#include <string>
#include <vector>

#include "tests/agent/OraInfoTestSupport.h"

// The agent's short requests to the Oracle information library: the texts it
// sends, how it reads the answers into the job's context, and how a failed
// request reaches the job manager.
namespace {

// Alias so the job-mode flags stay short.
typedef OraBaseContext C;

// Most tests run in the data phase of a backup; the SCN tests use the logs phase.
const unsigned long long c_dataBackupMode = C::eJmBackup | C::eJmDataPhase;
// The seconds count the simulated answers carry after their comma. Stored times expect it shifted
// by the fixture's zone offset, except on a UTC host.
const unsigned long long c_answerSeconds = 1765706400ULL;  // 2026-12-14 10:00:00 as UTC fields

class OraInfoTest : public OraInfoFixture {};

// ---- Set-up of the library -------------------------------------------------

struct RoleCase {
    // role is set on the context before connecting; connectMode is the text recorded as the second
    // argument of the GetInfo call.
    int role;
    const char* connectMode;  // as recorded with each request
};
inline void PrintTo(const RoleCase& c, std::ostream* os) { *os << "role " << c.role; }

class BrowseInitRoleTest : public OraInfoTest, public ::testing::WithParamInterface<RoleCase> {};

TEST_P(BrowseInitRoleTest, ConnectsInTheBackupUsersRole)
{
    Start(c_dataBackupMode);
    Ctx(agent).SetBackupUserRole(GetParam().role);
    Connect();
    sim::OraInfo().AnswerRequest("B H", "");
    ASSERT_EQ(agent.GetCtrlFileBackupPiece(&info, false), 0);
    // GetCtrlFileBackupPiece only triggers the connection; exactly one GetInfo call must carry the
    // connect mode.
    const auto calls = Sim().CallsTo(call::OraInfoBase::GetInfo);
    ASSERT_EQ(calls.size(), 1u);
    EXPECT_EQ(calls[0].args[1], GetParam().connectMode);
}

// Roles 2 and 3 pass through as written, while both 0 and 7 connect with mode 0.
INSTANTIATE_TEST_SUITE_P(Roles, BrowseInitRoleTest,
                         ::testing::Values(RoleCase{2, "2"}, RoleCase{3, "3"}, RoleCase{0, "0"}, RoleCase{7, "0"}));

TEST_F(OraInfoTest, BrowseInitHandsTheJobsInstanceToTheLibrary)
{
    Start(c_dataBackupMode);
    Connect();
    const auto calls = Sim().CallsTo(call::OraInfoBase::Initialize0);
    ASSERT_EQ(calls.size(), 1u);
    // The library receives the job's home, instance and OS user in that order. The environment
    // arrays handed to it begin with ORACLE_HOME, and the instance name is the second value.
    EXPECT_EQ(calls[0].args, (std::vector<std::string>{"/u01/home", "ORCL", "oracle"}));
    EXPECT_STREQ(env.names[0], "ORACLE_HOME");
    EXPECT_STREQ(env.values[1], "ORCL");
}

TEST_F(OraInfoTest, BrowseInitFailsWhenTheLibraryDoes)
{
    Start(c_dataBackupMode);
    Sim().Fail(call::OraInfoBase::Initialize0);
    std::string user = "oracle";
    // BrowseInit returns -1 when Initialize0 fails. The user is passed as a writable char buffer
    // taken from the string.
    EXPECT_EQ(agent.BrowseInit(&info, &user[0], env.names, env.values), -1);
}

// ---- Backup time of an SCN -----------------------------------------------------

struct ScnCase {
    // scn is what the caller passes; answer is what the library returns for either request prefix;
    // date and time are the values expected afterwards.
    const char* name;
    const char* scn;
    const char* answer;
    const char* request;  // null: nothing is sent
    int result;
    const char* date;
    unsigned long long time;
};
inline void PrintTo(const ScnCase& c, std::ostream* os) { *os << c.name; }

class ScnTimeTest : public OraInfoTest, public ::testing::WithParamInterface<ScnCase> {};

TEST_P(ScnTimeTest, ReadsDateAndLocalTime)
{
    const ScnCase& c = GetParam();
    Start(C::eJmBackup | C::eJmLogsPhase);
    Connect();
    // The same answer is queued under both prefixes, so whichever request the agent picks is
    // answered.
    sim::OraInfo().AnswerRequest("V ", c.answer).AnswerRequest("W O", c.answer);
    std::string date = "untouched";
    unsigned long long time = 77;
    // date and time start as untouched and 77 so that cases which must leave them alone can show
    // it.
    EXPECT_EQ(agent.GetBackupTimeForSCN(date, time, &info, false, c.scn), c.result);
    // An SCN that is not all digits is refused before any request is made, so no request text is
    // recorded.
    EXPECT_EQ(InfoRequests(), c.request ? std::vector<std::string>{c.request} : std::vector<std::string>{});
    EXPECT_EQ(date, c.date);
    EXPECT_EQ(time, c.time);
    // A first error is recorded exactly when the call fails.
    EXPECT_EQ(FirstErr().empty(), c.result == 0);
}

// With an SCN the request is V followed by it, and an empty SCN asks with W O instead. The number
// after the comma becomes the time minus c_zoneOffset. A date alone gives time 0, and an empty
// answer changes neither value.
INSTANTIATE_TEST_SUITE_P(Answers, ScnTimeTest,
                         ::testing::Values(ScnCase{"DateAndNumber", "4711", "14-DEC-26,1765706400", "V 4711", 0,
                                                   "14-DEC-26", c_answerSeconds - OraInfoFixture::c_zoneOffset},
                                           ScnCase{"NoScnAsksForTheLastBackup", "", "14-DEC-26,1765706400", "W O", 0,
                                                   "14-DEC-26", c_answerSeconds - OraInfoFixture::c_zoneOffset},
                                           ScnCase{"DateAlone", "4711", "14-DEC-26", "V 4711", 0, "14-DEC-26", 0},
                                           // A comma without a number gives no time at all, not minus the UTC offset.
                                           ScnCase{"CommaWithoutNumber", "4711", "14-DEC-26,", "V 4711", 0, "14-DEC-26",
                                                   0},
                                           ScnCase{"EmptyAnswerLeavesBoth", "4711", "", "V 4711", 0, "untouched", 77},
                                           ScnCase{"ScnWithLetters", "47a11", "x", nullptr, -1, "untouched", 77},
                                           ScnCase{"ScnWithQuote", "1' or '1'='1", "x", nullptr, -1, "untouched", 77},
                                           ScnCase{"ScnWithBlank", "4711 ", "x", nullptr, -1, "untouched", 77}),
                         [](const ::testing::TestParamInfo<ScnCase>& param) { return std::string(param.param.name); });

TEST_F(OraInfoTest, ScnAnswerOnAUtcHostIsTheNumberItself)
{
    TimeZoneGuard utc("UTC0");
    Start(C::eJmBackup | C::eJmLogsPhase);
    Connect();
    sim::OraInfo().AnswerRequest("V ", "14-DEC-26,1765706400");
    std::string date;
    unsigned long long time = 0;
    ASSERT_EQ(agent.GetBackupTimeForSCN(date, time, &info, false, "4711"), 0);
    // With no zone offset, the stored time equals the number in the answer, and m_oraInfoReturn
    // keeps that number as text.
    EXPECT_EQ(time, c_answerSeconds);
    EXPECT_EQ(agent.m_oraInfoReturn, "1765706400");
}

// ---- Failed requests become the job's pending reason ----------------------------

struct FailureCase {
    const char* name;
    bool sizeRequest;  // GetDatabaseSize, else GetBackupTimeForSCN
    // oraError is the code attached to the queued error; 0 is a failure that carries no Oracle
    // code.
    long long oraError;
    bool pending;  // the code goes out as the pending reason
};
inline void PrintTo(const FailureCase& c, std::ostream* os) { *os << c.name; }

class RequestFailureTest : public OraInfoTest, public ::testing::WithParamInterface<FailureCase> {};

TEST_P(RequestFailureTest, OracleErrorCodeIsThePendingReason)
{
    const FailureCase& c = GetParam();
    Start(c_dataBackupMode);
    WithJobObject();
    // Errors are queued under both prefixes so that either request fails the same way.
    sim::OraInfo()
        .AnswerRequestError("V ", c.oraError, "ORA-01013: user requested cancel")
        .AnswerRequestError("B G", c.oraError, "ORA-01013: user requested cancel");
    int result = 0;
    if (c.sizeRequest) {
        // Unlike the SCN request, GetDatabaseSize runs without Connect here.
        result = agent.GetDatabaseSize();
    } else {
        Connect();
        std::string date;
        unsigned long long time = 0;
        result = agent.GetBackupTimeForSCN(date, time, &info, false, "4711");
    }
    EXPECT_EQ(result, -1);
    // A non-zero Oracle code goes out as the pending reason in sim::Hex form; with code 0 nothing
    // is sent.
    EXPECT_EQ(OraPendingCodes(), c.pending ? std::vector<std::string>{sim::Hex(static_cast<uint32_t>(c.oraError))}
                                           : std::vector<std::string>{});
    // The first error is recorded but not raised: the pending reason stays the code.
    EXPECT_NE(FirstErr().find("GetInfo() failed"), std::string::npos);
    EXPECT_NE(FirstErr().find("ORA-01013"), std::string::npos);
    EXPECT_EQ(Sim().Count(call::KYJobClient::setPendingCause), 0u);
}

INSTANTIATE_TEST_SUITE_P(
    Codes, RequestFailureTest,
    ::testing::Values(FailureCase{"ScnOracleCode", false, 1013, true}, FailureCase{"ScnNoOracleCode", false, 0, false},
                      FailureCase{"SizeOracleCode", true, 1013, true}, FailureCase{"SizeNoOracleCode", true, 0, false}),
    [](const ::testing::TestParamInfo<FailureCase>& param) { return std::string(param.param.name); });

// ---- Backup date and completion time --------------------------------------------

TEST_F(OraInfoTest, PieceListGoesFourToALineWithoutTrailingComma)
{
    Start(c_dataBackupMode);
    Connect();
    // A last archive file name must be set or no request is made; because the store holds pieces,
    // it is the pieces that are sent.
    Ctx(agent).SetLastArchFileName("last");
    for (int i = 1; i <= 7; ++i)
        agent.m_pieceStore.AddPiece("p" + std::to_string(i), ArchiveFileId_t(), 1, 10);
    sim::OraInfo().AnswerRequest("R ", "14-DEC-26,1765706400");
    ASSERT_EQ(agent.GetBackupCompletionTime(&info, false), 0);
    // Seven pieces give three quoted names, a newline, then the other four, separated by commas
    // with none after the last.
    EXPECT_EQ(Requests(call::OraInfoBase::GetArchFileBkupDate),
              std::vector<std::string>{"R 'p1','p2','p3',\n'p4','p5','p6','p7'"});
    EXPECT_EQ(Ctx(agent).GetArchFileBkpDate(), "14-DEC-26");
    // The stored completion time is the answer's seconds minus the zone offset.
    EXPECT_EQ(Ctx(agent).GetBackupCompletionTime(), c_answerSeconds - c_zoneOffset);
}

struct LastFileCase {
    const char* name;
    const char* useOnlyLast;  // the configuration value, or null
    bool pieces;
    // pieces puts p1 in the store; request is the only text that may be sent.
    const char* request;
};
inline void PrintTo(const LastFileCase& c, std::ostream* os) { *os << c.name; }

class LastArchFileTest : public OraInfoTest, public ::testing::WithParamInterface<LastFileCase> {};

TEST_P(LastArchFileTest, AsksForTheLastArchiveFileAlone)
{
    const LastFileCase& c = GetParam();
    // With no configured value, the configuration key is left unwritten.
    if (c.useOnlyLast)
        RegistryStore::Write("OracleAgent", "UseOnlyLastArchFile", c.useOnlyLast);
    Start(c_dataBackupMode);
    Connect();
    Ctx(agent).SetLastArchFileName("arch_1234_9");
    if (c.pieces)
        agent.m_pieceStore.AddPiece("p1", ArchiveFileId_t(), 1, 10);
    sim::OraInfo().AnswerRequest("R ", "14-DEC-26,1765706400");
    ASSERT_EQ(agent.GetBackupCompletionTime(&info, false), 0);
    EXPECT_EQ(Requests(call::OraInfoBase::GetArchFileBkupDate), std::vector<std::string>{c.request});
}

// UseOnlyLastArchFile set to 1 sends only the last archive file even when a piece is stored. With
// no pieces the last file is sent too, and with the value 0 the piece is sent.
INSTANTIATE_TEST_SUITE_P(Choices, LastArchFileTest,
                         ::testing::Values(LastFileCase{"OnlyLastAsked", "1", true, "R 'arch_1234_9'"},
                                           LastFileCase{"NoPieces", nullptr, false, "R 'arch_1234_9'"},
                                           LastFileCase{"PiecesWhenValueIsZero", "0", true, "R 'p1'"}),
                         [](const ::testing::TestParamInfo<LastFileCase>& param) {
                             return std::string(param.param.name);
                         });

TEST_F(OraInfoTest, CompletionAnswerWithoutNumberLeavesTheTimeUnknown)
{
    Start(c_dataBackupMode);
    Connect();
    Ctx(agent).SetLastArchFileName("last");
    // The answer has no comma, so only the date is stored.
    sim::OraInfo().AnswerRequest("R ", "14-DEC-26");
    ASSERT_EQ(agent.GetBackupCompletionTime(&info, false), 0);
    EXPECT_EQ(Ctx(agent).GetArchFileBkpDate(), "14-DEC-26");
    // Not the conversion of 0, which here would be minus the UTC offset.
    EXPECT_EQ(Ctx(agent).GetBackupCompletionTime(), 0u);
}

struct QuoteCase {
    const char* name;
    const char* piece;  // null: the store is empty
    // last is the last archive file name set on the context.
    const char* last;
    int result;
    const char* request;  // null: nothing is sent
};
inline void PrintTo(const QuoteCase& c, std::ostream* os) { *os << c.name; }

class QuotedNameTest : public OraInfoTest, public ::testing::WithParamInterface<QuoteCase> {};

TEST_P(QuotedNameTest, NameWithQuoteIsNeverSent)
{
    const QuoteCase& c = GetParam();
    Start(c_dataBackupMode);
    WithJobObject();
    Connect();
    Ctx(agent).SetLastArchFileName(c.last);
    if (c.piece)
        agent.m_pieceStore.AddPiece(c.piece, ArchiveFileId_t(), 1, 10);
    sim::OraInfo().AnswerRequest("R ", "14-DEC-26");
    EXPECT_EQ(agent.GetBackupCompletionTime(&info, false), c.result);
    EXPECT_EQ(Requests(call::OraInfoBase::GetArchFileBkupDate),
              c.request ? std::vector<std::string>{c.request} : std::vector<std::string>{});
    if (c.result != 0) {
        // A name holding a quote is recorded in the first error and raised once as the pending
        // cause; the Oracle failures above raise none.
        EXPECT_NE(FirstErr().find("holds a quote"), std::string::npos);
        EXPECT_EQ(Sim().Count(call::KYJobClient::setPendingCause), 1u);
    }
}

// A quote in a piece or in a last file that would be sent fails the call with -1 and sends
// nothing.
INSTANTIATE_TEST_SUITE_P(Names, QuotedNameTest,
                         ::testing::Values(QuoteCase{"QuotedPiece", "o'brien", "last", -1, nullptr},
                                           QuoteCase{"QuotedLastFile", nullptr, "it's", -1, nullptr},
                                           // The last name is not sent when a piece is.
                                           QuoteCase{"QuotedLastFileUnused", "p1", "it's", 0, "R 'p1'"}),
                         [](const ::testing::TestParamInfo<QuoteCase>& param) {
                             return std::string(param.param.name);
                         });

TEST_F(OraInfoTest, SnapshotDateIsTheLocalTimeNow)
{
    Start(c_dataBackupMode | C::eJmSnapshot);
    Connect();
    Ctx(agent).SetLastArchFileName("last");
    ASSERT_EQ(agent.GetBackupCompletionTime(&info, false), 0);
    // In snapshot mode the date is the fixture's current time in the form shown, ending in a
    // newline. No library request is made and the completion time stays 0.
    EXPECT_EQ(Ctx(agent).GetArchFileBkpDate(), "Wed Nov 15 00:13:20 2023\n");
    EXPECT_EQ(Sim().Count(call::OraInfoBase::GetArchFileBkupDate), 0u);
    EXPECT_EQ(Ctx(agent).GetBackupCompletionTime(), 0u);
}

TEST_F(OraInfoTest, SnapToTapeAndBrowseAskTheLibrary)
{
    for (bool browse : {false, true}) {
        // Snapshot mode still asks the library when snap-to-tape is also set, or when the call is
        // made with browse true.
        const unsigned long long mode = c_dataBackupMode | C::eJmSnapshot | (browse ? 0ULL : C::eJmSnapToTape);
        // A separate agent and its own ClOraInfo are used so the fixture's connection plays no
        // part; before lets the check count only this call.
        TestAgent fresh;
        GiveContext(fresh, mode);
        fresh.m_context->SetLastArchFileName("last");
        sim::OraInfo().AnswerRequest("R ", "14-DEC-26,1765706400");
        ClOraInfo own;
        own.Initialize0("/u01/home", "/", "ORCL", "oracle", nullptr, nullptr, false, nullptr, true, false);
        const size_t before = Sim().Count(call::OraInfoBase::GetArchFileBkupDate);
        ASSERT_EQ(fresh.GetBackupCompletionTime(&own, browse), 0);
        EXPECT_EQ(Sim().Count(call::OraInfoBase::GetArchFileBkupDate), before + 1);
        EXPECT_EQ(fresh.m_context->GetArchFileBkpDate(), "14-DEC-26");
    }
}

TEST_F(OraInfoTest, NoLastArchiveFileMeansNoRequest)
{
    Start(c_dataBackupMode);
    Connect();
    agent.m_pieceStore.AddPiece("p1", ArchiveFileId_t(), 1, 10);
    // With no last archive file name, the call succeeds without sending anything, even though a
    // piece is stored.
    EXPECT_EQ(agent.GetBackupCompletionTime(&info, false), 0);
    EXPECT_EQ(Sim().Count(call::OraInfoBase::GetArchFileBkupDate), 0u);
}

// A browse run tells the requesting agent the Oracle error of a failed date request.
class BrowseReportingAgent : public TestAgent {
public:
    // Records each report as code:text instead of sending it.
    int SendBrowseErrToOA(unsigned long code, const char* text) override
    {
        sent.push_back(std::to_string(code) + ":" + text);
        return 0;
    }
    std::vector<std::string> sent;
};

TEST_F(OraInfoTest, FailedDateRequestIsRaisedAndToldToTheBrowser)
{
    struct Case {
        bool browse;
        long long code;
        std::vector<std::string> sent;
    };
    // A browse run with Oracle code 1013 reports 1013 with empty text. Code 0 or a non-browse run
    // reports nothing. Every case fails with -1 and names the failed request in the first error.
    for (const Case& c : {Case{true, 1013, {"1013:"}}, Case{true, 0, {}}, Case{false, 1013, {}}}) {
        SCOPED_TRACE(std::to_string(c.browse) + " " + std::to_string(c.code));
        // The reset drops answers queued in earlier iterations so that only this case's error
        // applies.
        sim::OraInfo().Reset();
        sim::OraInfo().AnswerRequestError("R ", c.code, "ORA-01013: user requested cancel");
        BrowseReportingAgent browser;
        GiveContext(browser, c_dataBackupMode);
        browser.m_context->SetLastArchFileName("last");
        ClOraInfo own;
        own.Initialize0("/u01/home", "/", "ORCL", "oracle", nullptr, nullptr, false, nullptr, true, false);
        EXPECT_EQ(browser.GetBackupCompletionTime(&own, c.browse), -1);
        EXPECT_EQ(browser.sent, c.sent);
        EXPECT_NE(std::string(browser.m_firstErr).find("GetArchFileBkupDate() failed"), std::string::npos);
    }
}

// ---- Control-file backup piece ----------------------------------------------------

struct CtrlCase {
    const char* name;
    // jobId is set on the context; answer is the piece name the library returns.
    long long jobId;
    const char* answer;
    const char* inStore;  // a piece of the store, or null
    const char* stored;   // the context's control-file piece afterwards
};
inline void PrintTo(const CtrlCase& c, std::ostream* os) { *os << c.name; }

class CtrlFilePieceTest : public OraInfoTest, public ::testing::WithParamInterface<CtrlCase> {};

TEST_P(CtrlFilePieceTest, BelongsToTheJobByStoreOrWholeJobId)
{
    const CtrlCase& c = GetParam();
    Start(c_dataBackupMode);
    Ctx(agent).SetJobId(c.jobId);
    Connect();
    if (c.inStore)
        agent.m_pieceStore.AddPiece(c.inStore, ArchiveFileId_t(), 1, 10);
    sim::OraInfo().AnswerRequest("B H", c.answer);
    EXPECT_EQ(agent.GetCtrlFileBackupPiece(&info, false), 0);
    // Exactly one request is made with the prefix B H, whatever the answer.
    EXPECT_EQ(InfoRequests(), std::vector<std::string>{"B H"});
    EXPECT_EQ(Ctx(agent).GetCtrlFileBackupPiece(), c.stored);
}

// The answer is kept when the store holds it, or when the job id occurs in it as a whole number
// bounded by non-digits or the ends. So 123 matches c-123-ctl, 123_ctl and ctl_123, while 12 and
// 23 fail inside 123; in c-123-12 the second 12 stands alone and matches.
INSTANTIATE_TEST_SUITE_P(Pieces, CtrlFilePieceTest,
                         ::testing::Values(CtrlCase{"JobIdInName", 123, "c-123-ctl", nullptr, "c-123-ctl"},
                                           CtrlCase{"JobIdAtStart", 123, "123_ctl", nullptr, "123_ctl"},
                                           CtrlCase{"JobIdAtEnd", 123, "ctl_123", nullptr, "ctl_123"},
                                           CtrlCase{"LongerNumberIsAnotherJob", 12, "c-123-ctl", nullptr, ""},
                                           CtrlCase{"NumberEndingInJobId", 23, "c-123-ctl", nullptr, ""},
                                           CtrlCase{"SecondOccurrenceStandsAlone", 12, "c-123-12", nullptr, "c-123-12"},
                                           CtrlCase{"InThePieceStore", 123, "ctl_abc", "ctl_abc", "ctl_abc"},
                                           CtrlCase{"NeitherStoreNorJobId", 123, "ctl_abc", "other", ""},
                                           CtrlCase{"EmptyAnswer", 123, "", nullptr, ""}),
                         [](const ::testing::TestParamInfo<CtrlCase>& param) { return std::string(param.param.name); });

// The completion fails on it, so the Oracle error is the pending reason as for
// the other requests; the caller records the first error.
TEST_F(OraInfoTest, FailedControlFileRequestSetsThePendingReason)
{
    Start(c_dataBackupMode);
    WithJobObject();
    Connect();
    const uint32_t cancelled = 1013;
    sim::OraInfo().AnswerRequestError("B H", cancelled, "ORA-01013: user requested cancel");
    EXPECT_EQ(agent.GetCtrlFileBackupPiece(&info, false), -1);
    EXPECT_EQ(FirstErr(), "");
    // Code 1013 goes out once as the pending reason, in sim::Hex form.
    EXPECT_EQ(OraPendingCodes(), std::vector<std::string>{sim::Hex(cancelled)});
}

TEST_F(OraInfoTest, SnapshotControlFileIsNoPieceOfTheJob)
{
    Start(c_dataBackupMode | C::eJmSnapshot);
    Connect();
    EXPECT_EQ(agent.GetCtrlFileBackupPiece(&info, false), 0);
    EXPECT_TRUE(InfoRequests().empty());
    // In snapshot mode no request is made. m_oraInfoReturn takes a fixed control-file name and the
    // context's piece stays empty.
    EXPECT_EQ(agent.m_oraInfoReturn, "backup.ctl.trelvan");
    EXPECT_EQ(Ctx(agent).GetCtrlFileBackupPiece(), "");
}

// ---- RMAN level of an archive file ---------------------------------------------------

TEST_F(OraInfoTest, LevelAnswerBecomesTheBackupLevel)
{
    struct Case {
        const char* answer;
        int level;
    };
    Start(c_dataBackupMode);
    Connect();
    // Blanks and a line end around the number are accepted. An empty answer keeps the preset level
    // 5.
    for (const Case& c : {Case{" 1 \n", 1}, Case{"0", 0}, Case{"", 5}}) {
        SCOPED_TRACE(c.answer);
        sim::OraInfo().Reset();
        Ctx(agent).SetBkpLevel(5);
        sim::OraInfo().AnswerRequest("Q ", c.answer);
        char name[] = "arch_1_7";
        EXPECT_EQ(agent.GetRmanBackupLevel(&info, name), 0);
        // The request is Q followed by the archive file name.
        EXPECT_EQ(Requests(call::OraInfoBase::GetArchFileBkupLevel).back(), "Q arch_1_7");
        EXPECT_EQ(Ctx(agent).GetBkpLevel(), c.level);
    }
}

TEST_F(OraInfoTest, LevelRequestRefusalsAndFailures)
{
    Start(c_dataBackupMode);
    WithJobObject();
    Connect();
    // A null or empty name returns 0 without asking.
    EXPECT_EQ(agent.GetRmanBackupLevel(&info, nullptr), 0);
    char empty[] = "";
    EXPECT_EQ(agent.GetRmanBackupLevel(&info, empty), 0);
    char quoted[] = "arch'1";
    // A name holding a quote fails with -1 before any request and is named in the first error.
    EXPECT_EQ(agent.GetRmanBackupLevel(&info, quoted), -1);
    EXPECT_EQ(Sim().Count(call::OraInfoBase::GetArchFileBkupLevel), 0u);
    EXPECT_NE(FirstErr().find("arch'1"), std::string::npos);
    // Raised: the refusal is the job's pending reason.
    EXPECT_EQ(Sim().Count(call::KYJobClient::setPendingCause), 1u);

    // Clearing the first error lets the next check see only the library failure.
    agent.m_firstErr[0] = '\0';
    sim::OraInfo().AnswerRequestError("Q ", 1013, "ORA-01013: user requested cancel");
    char name[] = "arch_1_7";
    EXPECT_EQ(agent.GetRmanBackupLevel(&info, name), -1);
    EXPECT_NE(FirstErr().find("GetArchFileBkupLevel() failed"), std::string::npos);
}

// ---- Database size -------------------------------------------------------------------

TEST_F(OraInfoTest, SizeAnswerGivesDataAndMaximumSize)
{
    struct Case {
        const char* answer;
        unsigned long long data;
        unsigned long long max;
    };
    // Each answer is the data size, a comma, then the maximum size. Without a comma both stay 0,
    // and blanks before a number are accepted. A value past 18446744073709551615 is held at that
    // maximum, and text that is not a number gives 0.
    const Case cases[] = {
        {"1048576,4194304", 1048576, 4194304},
        {"1048576", 0, 0},
        {" 10, 20", 10, 20},
        // A negative size is none, not 2^64 minus it.
        {"-1,4194304", 0, 4194304},
        {"1048576, -5", 1048576, 0},
        {"18446744073709551615,18446744073709551616", 18446744073709551615ull, 18446744073709551615ull},
        {"x,", 0, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.answer);
        sim::OraInfo().Reset();
        // Starting inside the loop gives each answer a new context.
        Start(c_dataBackupMode);
        sim::OraInfo().AnswerRequest("B G", c.answer);
        EXPECT_EQ(agent.GetDatabaseSize(), 0);
        EXPECT_EQ(InfoRequests().back(), "B G");
        EXPECT_EQ(Ctx(agent).GetDataSize(), c.data);
        EXPECT_EQ(Ctx(agent).GetMaxSize(), c.max);
    }
}

TEST_F(OraInfoTest, SizeLoadsTheInstanceParametersItNeeds)
{
    GiveContext(agent, c_dataBackupMode);
    // No Start and no Connect: the instance id alone lets GetDatabaseSize load the Oracle
    // properties it needs, including the OS user.
    Ctx(agent).SetInstanceId(c_instanceId);
    sim::OraInfo().AnswerRequest("B G", "10,20");
    EXPECT_EQ(agent.GetDatabaseSize(), 0);
    ASSERT_NE(Ctx(agent).GetOracleProp(), nullptr);
    EXPECT_EQ(Ctx(agent).GetOracleProp()->m_oraOSUser, "oracle");
    EXPECT_EQ(Ctx(agent).GetMaxSize(), 20u);
}

TEST_F(OraInfoTest, SizeWithoutAContextFails)
{
    // With no context the call fails before any GetInfo request and records a first error.
    EXPECT_EQ(agent.GetDatabaseSize(), -1);
    EXPECT_EQ(Sim().Count(call::OraInfoBase::GetInfo), 0u);
    EXPECT_NE(FirstErr(), "");
}

}  // namespace
