/*
 * Tests the older agent's PostBrowse and its parts against the simulated Oracle information
 * library and job manager. SetUp fixes the clock, describes the instance and fills the fixture
 * agent's init arguments with a backup role and a last archive file. Each test then chooses which
 * instance properties are known, whether a job object exists and what the library answers. A
 * parameterised suite checks which info and date requests each backup kind sends. Further tests
 * cover the kept date, the parameters sent to the job manager and their 127-character cut, quoted
 * archive names, failed date requests and the library's set-up.
 */
#include <cstring>
#include <ostream>
#include <string>
#include <vector>

#include "agentshared/OraInfoText.h"
#include "appmgr/KYAppType.h"
#include "orainfo/ClOraInfo.h"
#include "sim/SimAppManager.h"
#include "sim/SimOraInfo.h"
#include "tests/agent/AgentTestSupport.h"
#include "tests/agent/OraInfoTestSupport.h"
#include "tests/legacy/LegacyTestSupport.h"
#include "tests/support/TimeZoneGuard.h"
#include "util/standin/KyVirtualClock.h"

// The post-backup information an older executable asks for after its backup:
// the next change, the backup date and the backup parameters handed to the
// job manager, all on the agent's own members. The requests, the whole date
// and the reports differ from the newer agent's; what both do alike (the
// level of a third-party job among it) is tested over both.
namespace {

namespace call = sim::call;

const uint32_t c_oracleAppType = KY_APPTYPE_ORACLE;
const uint32_t c_racAppType = KY_APPTYPE_ORACLE_RAC;
// Kept whole by the agent, part after the comma included, as the date checks below expect; it is
// 20 characters long.
const char* const c_dated = "14-DEC-26,1765706400";
const int64_t c_nowMs = 1700000000000LL;

class LegacyPostBackupTest : public AgentFixture {
protected:
    void SetUp() override
    {
        AgentFixture::SetUp();
        // With the clock held at c_nowMs, the snapshot date the agent takes and the one the test
        // computes from LocalCtime are equal.
        KyVirtualClock::Enable(c_nowMs);
        OraInfoFixture::DescribeInstance(InstanceRecord());
        agent.SetEvent(&event);
        agent.m_backup = OraAgentBase::c_roleBackup;
        agent.m_initArgs.jobId = 1234;
        agent.m_initArgs.instanceId = c_instanceId;
        agent.m_initArgs.appType = c_oracleAppType;
        std::strcpy(agent.m_initArgs.serverName, "vh.example.com");
        // A named last archive file makes a data backup ask for its date by that name, which is
        // why the expected date requests contain 'last' in quotes.
        agent.m_lastArchFName = OwnedText("last");
    }
    // Oracle's answers to every request of the step.
    void ScriptAnswers(const std::string& nextChange = "4711")
    {
        for (const char* request : {"P O", "N O", "G O", "H O"})
            sim::OraInfo().AnswerRequest(request, nextChange);
        sim::OraInfo()
            .AnswerRequest("V ", c_dated)
            .AnswerRequest("W O", c_dated)
            .AnswerRequest("R ", c_dated)
            .AnswerRequest("Q ", "1");
    }
    // The instance's properties as InitParameters would have set them.
    void KnownInstance()
    {
        // With the user already set, PostBrowse keeps these values and does not read the instance
        // records again.
        Replace(agent.m_oraUser, "oracle");
        Replace(agent.m_oraHome, "/u01/home");
        Replace(agent.m_oraSID, "ORCL");
        Replace(agent.m_oraConnect, "/");
    }
    // An ASSERT inside a void helper returns only from the helper; after a failure the test goes
    // on, marked as failed.
    void WithJobObject() { ASSERT_EQ(agent.JobObjectInitialize(0), 0); }
    // The information object an executable's own requests go through, set up.
    void Connect(TestLegacyAgent& one, ClOraInfo& info)
    {
        Replace(one.m_oraHome, "/u01/home");
        Replace(one.m_oraSID, "ORCL");
        std::string user = "oracle";
        OraInfoText::EnvLists env;
        ASSERT_EQ(one.BrowseInit(&info, &user[0], env.names, env.values), 0);
    }

    // Frees the old text with delete[], so a member passed in must hold new[]-allocated text or
    // null.
    static void Replace(char*& member, const char* text)
    {
        delete[] member;
        member = text ? OwnedText(text) : nullptr;
    }
    std::vector<std::string> InfoRequests() { return Requests(call::OraInfoBase::GetInfo); }
    std::vector<std::string> Parameters() { return Requests(call::KYBkpJobClient::setOraBackupParameters); }
    // Counts only log lines that equal text exactly, so a test can tell one message apart from
    // none or two.
    size_t LogCount(const std::string& text)
    {
        size_t count = 0;
        for (const auto& line : Sim().Logs())
            count += line.text == text ? 1 : 0;
        return count;
    }
    // Turns a null date into "(none)" so that a missing date can be compared as a string.
    std::string Date() const { return agent.m_archFileBkupDate ? agent.m_archFileBkupDate : "(none)"; }

    TimeZoneGuard zone{"XYZ-2"};
    EvEvent event;
    TestLegacyAgent agent;
};

// ---- Which requests go out -------------------------------------------------------

struct ChoiceCase {
    const char* name;
    uint32_t appType;
    bool snap;
    bool logs;
    // The GetInfo requests in the order they are sent; dateRequests lists the GetArchFileBkupDate
    // requests the same way.
    std::vector<std::string> infoRequests;
    std::vector<std::string> dateRequests;
};
// Names the case in gtest's output instead of printing the struct's bytes.
inline void PrintTo(const ChoiceCase& c, std::ostream* os) { *os << c.name; }

class LegacyRequestChoiceTest : public LegacyPostBackupTest, public ::testing::WithParamInterface<ChoiceCase> {};

TEST_P(LegacyRequestChoiceTest, AsksWhatTheBackupKindNeeds)
{
    const ChoiceCase& c = GetParam();
    agent.m_initArgs.appType = c.appType;
    agent.m_snap = c.snap;
    agent.m_logsBackup = c.logs;
    KnownInstance();
    ScriptAnswers();
    EXPECT_EQ(agent.PostBrowse(), 0);
    EXPECT_EQ(InfoRequests(), c.infoRequests);
    EXPECT_EQ(Requests(call::OraInfoBase::GetArchFileBkupDate), c.dateRequests);
    EXPECT_STREQ(agent.m_firstErr, "");
}

// No control-file piece is asked for, a snapshot keeps the plain request, and
// every RAC backup that is not log-only asks "H O".
INSTANTIATE_TEST_SUITE_P(
    Kinds, LegacyRequestChoiceTest,
    ::testing::Values(ChoiceCase{"OracleData", c_oracleAppType, false, false, {"P O"}, {"R 'last'"}},
                      ChoiceCase{"OracleLogs", c_oracleAppType, false, true, {"N O", "V 4711"}, {}},
                      ChoiceCase{"OracleSnapshot", c_oracleAppType, true, false, {"P O"}, {}},
                      ChoiceCase{"OracleSnapshotOfLogs", c_oracleAppType, true, true, {"P O"}, {}},
                      ChoiceCase{"RacData", c_racAppType, false, false, {"H O"}, {"R 'last'"}},
                      ChoiceCase{"RacLogs", c_racAppType, false, true, {"G O", "W O"}, {}},
                      ChoiceCase{"RacSnapshot", c_racAppType, true, false, {"H O"}, {}}),
    [](const ::testing::TestParamInfo<ChoiceCase>& param) { return std::string(param.param.name); });

TEST_F(LegacyPostBackupTest, SnapshotWithAnyDateIsDone)
{
    // Both rounds use the same agent, so the Initialize0 count checked after the loop covers both
    // of them.
    for (const char* known : {"known", ""}) {
        SCOPED_TRACE(known);
        agent.m_snap = true;
        KnownInstance();
        Replace(agent.m_archFileBkupDate, known);
        EXPECT_EQ(agent.PostBrowse(), 0);
        EXPECT_EQ(Date(), known);
    }
    EXPECT_EQ(Sim().Count(call::OraInfoBase::Initialize0), 0u);
}

// ---- What is kept and what the job manager learns ---------------------------------------

TEST_F(LegacyPostBackupTest, DataBackupKeepsTheWholeDateAndReportsIt)
{
    KnownInstance();
    WithJobObject();
    ScriptAnswers();
    SkipCalls();
    ASSERT_EQ(agent.PostBrowse(), 0);
    // The completion number after the comma stays part of the date; the
    // parameters go out with a job update of their own.
    EXPECT_EQ(Date(), c_dated);
    // The parameters are the whole date, the separator and the next change: c_dated, then the
    // separator, then "4711".
    EXPECT_TRUE(NextCallsAre("KYBkpJobClient::", {{call::KYBkpJobClient::setOraBackupParameters,
                                                   std::string(c_dated) + OraInfoText::c_parameterSeparator + "4711"},
                                                  {call::KYBkpJobClient::updateInfo, false}}));
    EXPECT_TRUE(Sim().HasLog("Returned GetArchFileBkupDate=[14-DEC-26,1765706400]"));
    // Nothing of the newer agent's extra reports.
    EXPECT_EQ(Sim().Count(call::KYJobClient::setXmlBlob), 0u);
    EXPECT_EQ(Sim().Count(call::Instance::setLastBackupSize), 0u);
}

TEST_F(LegacyPostBackupTest, LogBackupKeepsTheScnsWholeDate)
{
    agent.m_logsBackup = true;
    KnownInstance();
    WithJobObject();
    ScriptAnswers();
    ASSERT_EQ(agent.PostBrowse(), 0);
    EXPECT_EQ(Date(), c_dated);
    EXPECT_TRUE(Sim().HasLog("Backup Time[14-DEC-26,1765706400]"));
    EXPECT_EQ(Parameters().size(), 1u);
}

// The date is 20 characters and the separator 1, so after the cut to 127 characters, 106 of the
// 300 digits remain.
TEST_F(LegacyPostBackupTest, LongParametersAreCutAt127)
{
    KnownInstance();
    WithJobObject();
    ScriptAnswers(std::string(300, '9'));
    ASSERT_EQ(agent.PostBrowse(), 0);
    ASSERT_EQ(Parameters().size(), 1u);
    EXPECT_EQ(Parameters()[0].size(), 127u);
    EXPECT_EQ(Parameters()[0].substr(0, std::strlen(c_dated) + 1),
              std::string(c_dated) + OraInfoText::c_parameterSeparator);
}

// Without JobObjectInitialize there is no job client to send parameters to, yet PostBrowse still
// returns 0 and keeps the date.
TEST_F(LegacyPostBackupTest, WithoutJobObjectTheDateIsStillKept)
{
    KnownInstance();
    ScriptAnswers();
    EXPECT_EQ(agent.PostBrowse(), 0);
    EXPECT_EQ(Date(), c_dated);
    EXPECT_TRUE(Parameters().empty());
}

// ---- The backup date on its own -------------------------------------------------------------

TEST_F(LegacyPostBackupTest, CompletionTimeCases)
{
    struct Case {
        const char* name;
        bool snap;
        bool snapToTape;
        bool browse;
        const char* lastArch;  // null: absent
        std::vector<std::string> dateRequests;
        std::string date;
    };
    // Computed under the fixed clock and time zone, so it equals the date a plain snapshot takes.
    const std::string now = OraInfoText::LocalCtime();
    // A plain snapshot takes the time without asking; snap-to-tape or a browse asks by the quoted
    // name; an absent or empty last file leaves the date unchanged.
    const Case cases[] = {
        {"SnapshotTakesTheTimeNow", true, false, false, "last", {}, now},
        {"SnapToTapeAsksOracle", true, true, false, "last", {"R 'last'"}, c_dated},
        {"BrowseOfASnapshotAsksOracle", true, false, true, "last", {"R 'last'"}, c_dated},
        {"NoLastArchiveFileKeepsTheDate", false, false, false, nullptr, {}, "kept"},
        {"EmptyLastArchiveFileKeepsTheDate", false, false, false, "", {}, "kept"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        TestLegacyAgent one;
        one.SetEvent(&event);
        one.m_snap = c.snap;
        one.m_snapToTape = c.snapToTape;
        Replace(one.m_lastArchFName, c.lastArch);
        // Preset so that a case which does not ask leaves "kept" visible, which shows the date was
        // not overwritten.
        Replace(one.m_archFileBkupDate, "kept");
        sim::OraInfo().AnswerRequest("R ", c_dated);
        ClOraInfo info;
        Connect(one, info);
        // The simulator's call log grows across loop rounds, so only the requests made after this
        // count belong to the current case.
        const size_t before = Sim().Count(call::OraInfoBase::GetArchFileBkupDate);
        EXPECT_EQ(one.GetBackupCompletionTime(&info, c.browse), 0);
        const auto all = Requests(call::OraInfoBase::GetArchFileBkupDate);
        EXPECT_EQ(std::vector<std::string>(all.begin() + before, all.end()), c.dateRequests);
        EXPECT_EQ(std::string(one.m_archFileBkupDate), c.date);
    }
}

// A quote in the name makes both the date lookup and the level lookup return -1 before any request
// reaches the library.
TEST_F(LegacyPostBackupTest, ArchiveFileNameWithQuoteIsNeverSent)
{
    Replace(agent.m_lastArchFName, "a' OR '1'='1");
    ClOraInfo info;
    EXPECT_EQ(agent.GetBackupCompletionTime(&info, false), -1);
    EXPECT_EQ(Sim().Count(call::OraInfoBase::GetArchFileBkupDate), 0u);
    EXPECT_NE(std::string(agent.m_firstErr).find("holds a quote"), std::string::npos);

    char name[] = "arch'1";
    EXPECT_EQ(agent.GetRmanBackupLevel(&info, name), -1);
    EXPECT_EQ(Sim().Count(call::OraInfoBase::GetArchFileBkupLevel), 0u);
}

// A browse's failed date request is reported to the requester through one logged message; the same
// failure in a backup's own request adds none, so the count stays at 1.
TEST_F(LegacyPostBackupTest, FailedDateRequestOfABrowseTellsTheRequester)
{
    WithJobObject();
    sim::OraInfo().AnswerRequestError("R ", 1013, "ORA-01013: user requested cancel");
    ClOraInfo info;
    Connect(agent, info);
    EXPECT_EQ(agent.GetBackupCompletionTime(&info, true), -1);
    EXPECT_NE(std::string(agent.m_firstErr).find("GetArchFileBkupDate() failed"), std::string::npos);
    EXPECT_NE(std::string(agent.m_firstErr).find("ORA-01013"), std::string::npos);
    const char* const told = "SendMsgToOA(ORA_MSG_BROWSE_FAILED_ERR,1013)...";
    EXPECT_EQ(LogCount(told), 1u);
    EXPECT_EQ(Date(), "(none)");

    // A backup's own request has no requester to tell.
    TestLegacyAgent one;
    one.SetEvent(&event);
    Replace(one.m_lastArchFName, "last");
    ClOraInfo other;
    Connect(one, other);
    EXPECT_EQ(one.GetBackupCompletionTime(&other, false), -1);
    EXPECT_EQ(LogCount(told), 1u);
}

// ---- Set-up of the information library ----------------------------------------------------------

// The older agent keeps the instance's properties in its own members: read
// once, with the connect string, they stay the agent's own for later steps.
TEST_F(LegacyPostBackupTest, TheInstanceParametersReadStayTheAgentsOwn)
{
    ScriptAnswers();
    ASSERT_EQ(agent.PostBrowse(), 0);
    ASSERT_EQ(Sim().Count(call::OraInfoBase::Initialize0), 1u);
    EXPECT_STREQ(agent.m_oraConnect, "/");
    EXPECT_TRUE(Sim().HasLog("Initialize0(oraUser[oracle] oraHome=[/u01/home] oraSID=[ORCL])\n"));

    // A known user keeps the agent's own values: the records are not read again.
    Replace(agent.m_oraHome, "/other/home");
    Replace(agent.m_archFileBkupDate, nullptr);
    ASSERT_EQ(agent.PostBrowse(), 0);
    const auto again = Sim().CallsTo(call::OraInfoBase::Initialize0);
    ASSERT_EQ(again.size(), 2u);
    // Arguments in the order home, SID, user.
    EXPECT_EQ(again[1].args, (std::vector<std::string>{"/other/home", "ORCL", "oracle"}));
}

TEST_F(LegacyPostBackupTest, WithoutInstanceParametersNothingIsAsked)
{
    // No instance has this id, so PostBrowse fails with -1 before the library is set up.
    agent.m_initArgs.instanceId = 999;
    EXPECT_EQ(agent.PostBrowse(), -1);
    EXPECT_EQ(Sim().Count(call::OraInfoBase::Initialize0), 0u);
    EXPECT_NE(std::string(agent.m_firstErr).find("could not be loaded"), std::string::npos);
}

TEST_F(LegacyPostBackupTest, FailedSetUpFailsTheStep)
{
    KnownInstance();
    ScriptAnswers();
    // A failed set-up stops PostBrowse before it sends any GetInfo request.
    Sim().Fail(call::OraInfoBase::Initialize0);
    EXPECT_EQ(agent.PostBrowse(), -1);
    EXPECT_EQ(Sim().Count(call::OraInfoBase::GetInfo), 0u);
}

}  // namespace
