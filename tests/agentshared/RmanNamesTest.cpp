// The RMAN tag and backup-piece format both agents build through RmanNaming,
// each from what it holds of its job. What the two build differently (an
// empty SID, a custom format's markers) stays in each agent's own test.
#include <string>

#include "agentshared/RmanNaming.h"
#include "common/OracleProp_t.h"
#include "jobmgr/KYBkpJobClient.h"
#include "sim/CallNames.h"
#include "sim/SimAppManager.h"
#include "tests/agentshared/BothAgents.h"
#include "tests/support/ForgedText.h"
#include "tests/support/TimeZoneGuard.h"

namespace {

// Appears where a snapshot job is named: in the snap-to-tape piece format (77_%d_%U) and in the
// client-time tag, where %JOB% gives 77.
const long long c_snapJobId = 77;
// Registered in SetUp; %FD% renders it in upper-case hex with no prefix, as AB12.
const uint64_t c_fendralNumber = 0xAB12;
const int c_levelFull = KYBKPLEVEL_FULL;
const int c_levelIncr = KYBKPLEVEL_INCR;
// 2023-11-14 22:13:20 UTC.
const long long c_time = 1700000000;
// Registry section that holds both piece-format settings; the newer agent is told it through its
// context.
const char* const c_section = "OracleAgent";
// Format seeds its result with this text, so a result equal to it means the agent left the
// caller's format untouched.
const char* const c_caller = "caller's";

// What a case says of the backup: job 1234 of the fixture's subclient,
// snapshot job 77.
struct Backup {
    bool data = true;  // the data phase, else the logs
    int level = c_levelFull;
    const char* sid = "ORCL";  // null: the agent holds none
    bool preview = false;
    bool snapToTape = false;
};

template <class Kind>
struct RmanNamesOf;

// The newer agent reads the job from its context.
template <>
struct RmanNamesOf<NewerAgent> {
    // Mode is backup plus exactly one of data or logs phase, with the preview and snap-to-tape
    // bits ORed in when asked for.
    static void Describe(TestAgent& agent, EvEvent& event, const Backup& backup)
    {
        unsigned long long mode = C::eJmBackup | (backup.data ? C::eJmDataPhase : C::eJmLogsPhase);
        if (backup.preview)
            mode |= C::eJmPreview;
        if (backup.snapToTape)
            mode |= C::eJmSnapToTape;
        auto* context = new TestContext();
        ctxtest::DescribeJob(*context, event, mode);
        context->SetRegSectionName(c_section);
        context->SetSnapJobId(c_snapJobId);
        context->SetBkpLevel(backup.level);
        // With no SID no property block is allocated, which is how the newer agent comes to hold
        // none.
        if (backup.sid) {
            context->AllocateOracleProp();
            context->GetOracleProp()->m_sid = backup.sid;
        }
        agent.m_context.reset(context);
    }
};

// The older agent from its own members; "-a" names the subclient.
template <>
struct RmanNamesOf<OlderAgent> {
    static void Describe(TestLegacyAgent& agent, EvEvent&, const Backup& backup)
    {
        agent.m_initArgs.jobId = ctxtest::c_jobId;
        agent.m_initArgs.fdId = 1;
        agent.m_initArgs.appId = ctxtest::c_subclientId;
        agent.m_snapJobId = c_snapJobId;
        agent.m_dataBackup = backup.data;
        agent.m_backupLevel = backup.level;
        agent.m_preview = backup.preview;
        agent.m_snapToTape = backup.snapToTape;
        // The agent owns m_oraSID: the previous text is freed before an owned copy, or null, takes
        // its place.
        delete[] agent.m_oraSID;
        agent.m_oraSID = backup.sid ? OwnedText(backup.sid) : nullptr;
    }
};

template <class Kind>
class SharedRmanNamesTest : public BothAgentsFixture<Kind> {
protected:
    void SetUp() override
    {
        BothAgentsFixture<Kind>::SetUp();
        // The %SC% cases expect this name.
        this->Subclient().Set("subclientName", "nightly");
        sim::AppMgr().SetFendralNumber(1, c_fendralNumber);
    }
    void Describe(const Backup& backup = Backup()) { RmanNamesOf<Kind>::Describe(this->agent, this->event, backup); }
    // ParseRmanTagFormat rewrites the tag in place; time is in seconds, and clientTime chooses
    // local time and the snapshot job.
    std::string Tag(std::string tag, long long time = c_time, bool clientTime = false)
    {
        this->agent.ParseRmanTagFormat(tag, time, clientTime);
        return tag;
    }
    // The format the agent gives for the configured custom one (null: none).
    std::string Format(const char* custom)
    {
        if (custom)
            RegistryStore::Write(c_section, "sCustomBackupPieceFormat", custom);
        else
            RegistryStore::Delete(c_section, "sCustomBackupPieceFormat");
        std::string format = c_caller;
        this->agent.BackupPieceFormat(format, false);
        return format;
    }
};

TYPED_TEST_SUITE(SharedRmanNamesTest, BothAgents, AgentKindName);

TYPED_TEST(SharedRmanNamesTest, TagTokensExpand)
{
    struct Case {
        const char* name;
        bool data;
        int level;
        const char* sid;
        const char* tag;
        long long time;
        const char* expected;
    } cases[] = {
        {"data phase", true, c_levelFull, "ORCL", "%PHASE%", c_time, "DATA"},
        {"logs phase", false, c_levelFull, "ORCL", "%PHASE%", c_time, "LOG"},
        {"sid", true, c_levelFull, "ORCL", "X_%SID%", c_time, "X_ORCL"},
        {"no sid keeps the token", true, c_levelFull, nullptr, "%SID%_%JOB%", c_time, "%SID%_1234"},
        {"full", true, c_levelFull, "ORCL", "%LVL%", c_time, "FULL"},
        {"incremental", true, c_levelIncr, "ORCL", "%LVL%", c_time, "INCR"},
        {"fendral number in hex", true, c_levelFull, "ORCL", "%FD%", c_time, "AB12"},
        {"subclient name", true, c_levelFull, "ORCL", "%SC%", c_time, "nightly"},
        {"job once", true, c_levelFull, "ORCL", "%JOB%_%JOB%", c_time, "1234_%JOB%"},
        {"date and time in UTC", true, c_levelFull, "ORCL", "%DATE%%TIME%", c_time, "20231114221320"},
        {"epoch zero", true, c_levelFull, "ORCL", "%DATE%%TIME%", 0, "19700101000000"},
        {"no tokens", true, c_levelFull, "ORCL", "weekly-full", c_time, "weekly-full"},
        {"lower case is no token", true, c_levelFull, "ORCL", "%sid%", c_time, "%sid%"},
        // A replacement holding a later token has that token expanded in turn.
        {"later token in a replacement", true, c_levelFull, "A%JOB%", "%SID%", c_time, "A1234"},
    };
    // Each case describes the agent afresh, so the SID and level of one case do not leak into the
    // next.
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Backup backup;
        backup.data = c.data;
        backup.level = c.level;
        backup.sid = c.sid;
        this->Describe(backup);
        EXPECT_EQ(this->Tag(c.tag, c.time), c.expected);
    }
}

TYPED_TEST(SharedRmanNamesTest, UnsafeCharactersLeaveSidAndSubclientName)
{
    Backup backup;
    // Quotes and semicolons must be dropped from the SID, and quote, semicolon and newline from
    // the subclient name, while the space is kept: a'b;c\nd e becomes abcd e.
    backup.sid = "OR';CL\"";
    this->Describe(backup);
    this->Subclient().Set("subclientName", "a'b;c\nd e");
    EXPECT_EQ(this->Tag("%SID%-%SC%"), "ORCL-abcd e");
}

TYPED_TEST(SharedRmanNamesTest, MissingSubclientKeepsItsTokenAndMissingFendralGivesZero)
{
    this->Describe();
    // Clearing the app manager after Describe removes both the subclient and the fendral number,
    // so %SC% stays as written and %FD% gives 0.
    sim::AppMgr().Reset();
    EXPECT_EQ(this->Tag("%SC%-%FD%"), "%SC%-0");
}

TYPED_TEST(SharedRmanNamesTest, ClientTimeIsLocalAndNamesTheSnapshotJob)
{
    // In POSIX TZ form UTC-2 is two hours ahead of UTC, so the time reads 001320 where UTC gives
    // 221320, and %JOB% gives the snapshot job 77.
    const TimeZoneGuard zone("UTC-2");
    this->Describe();
    EXPECT_EQ(this->Tag("%JOB%%DATE%%TIME%", c_time, true), "7720231115001320");
}

TYPED_TEST(SharedRmanNamesTest, OverLongTagIsReportedAndCut)
{
    this->Describe();
    // A tag of exactly the maximum length is kept whole and raises no event; only one longer than
    // that is cut.
    const std::string exact(RmanNaming::c_maxTagLength, 'T');
    EXPECT_EQ(this->Tag(exact), exact);
    EXPECT_EQ(this->Sim().Count(call::EvEvent::MajorEvent), 0u);

    // %JOB% expands the tag past the limit, so it is cut back to exact, and one MajorEvent with
    // the tag-too-long code is raised.
    EXPECT_EQ(this->Tag(exact + "%JOB%"), exact);
    const auto events = this->Sim().CallsTo(call::EvEvent::MajorEvent);
    ASSERT_EQ(events.size(), 1u);
    EXPECT_EQ(events[0].args[0], sim::Hex(RmanNaming::c_tagTooLongEvent));
    EXPECT_TRUE(this->Sim().HasLog("which expanded to [" + exact + "1234] exceeded the  31 characters limit"));

    // A format too long for the report is cut where it shows, not the report's own words.
    const std::string huge(2000, 'H');
    // Both the format and its expansion are cut where they appear in the log, each followed by a
    // \... marker, so the line stays under 1024 characters while the report's closing words
    // survive.
    EXPECT_EQ(this->Tag(huge), huge.substr(0, RmanNaming::c_maxTagLength));
    bool reported = false;
    for (const sim::LogLine& line : this->Sim().Logs()) {
        reported =
            reported || (line.text.find("Original Oracle Tag format string [HHH") == 0 &&
                         line.text.find("\\...] which expanded to [HHH") != std::string::npos &&
                         line.text.find("\\...] exceeded the  31 characters limit for Oracle tag string. Tag will be "
                                        "truncated to first 31 characters.") != std::string::npos &&
                         line.text.size() < 1024);
    }
    EXPECT_TRUE(reported);
}

// The tag's format is a setting's text: the event carries it shown.
TYPED_TEST(SharedRmanNamesTest, OverLongTagEventShowsTheTag)
{
    this->Describe();
    const std::string exact(RmanNaming::c_maxTagLength, 'T');
    // The forged text must reach the event's fourth argument in its shown form, forged::c_shown,
    // right after the 31 T's.
    this->Tag(exact + forged::c_text);
    const auto events = this->Sim().CallsTo(call::EvEvent::MajorEvent);
    ASSERT_EQ(events.size(), 1u);
    ASSERT_EQ(events[0].args.size(), 4u);
    EXPECT_NE(events[0].args[3].find(exact + forged::c_shown), std::string::npos) << events[0].args[3];
}

TYPED_TEST(SharedRmanNamesTest, PieceFormats)
{
    struct Case {
        const char* name;
        bool preview;
        bool snapToTape;
        const char* custom;  // null: none configured
        const char* expected;
    } cases[] = {
        {"default", false, false, nullptr, "1234_%d_%U"},
        {"default of a preview", true, false, nullptr, "<KYJOBID>_%d_%U"},
        {"default of snap to tape", false, true, nullptr, "77_%d_%U"},
        {"custom without markers, trimmed", false, false, "  arch_%d_%U ", "arch_%d_%U"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Backup backup;
        backup.preview = c.preview;
        backup.snapToTape = c.snapToTape;
        this->Describe(backup);
        EXPECT_EQ(this->Format(c.custom), c.expected);
    }
}

// A format turned off leaves the caller's text, custom or not.
TYPED_TEST(SharedRmanNamesTest, PieceFormatTurnedOffByTheSetting)
{
    struct Case {
        const char* value;   // null: not configured
        const char* custom;  // null: none configured
        const char* expected;
    } cases[] = {
        {"yes", nullptr, c_caller},       {"Y", nullptr, c_caller},     {"yes", "arch_%U", c_caller},
        {"no", nullptr, "1234_%d_%U"},    {"no", "arch_%U", "arch_%U"}, {"", nullptr, "1234_%d_%U"},
        {nullptr, nullptr, "1234_%d_%U"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.value ? c.value : "(absent)") + " / " + (c.custom ? c.custom : "(none)"));
        // Described afresh for each case, so the agent reads the setting as this case leaves it.
        this->Describe();
        if (c.value)
            RegistryStore::Write(c_section, "sDisableBackupPieceFormat", c.value);
        else
            RegistryStore::Delete(c_section, "sDisableBackupPieceFormat");
        EXPECT_EQ(this->Format(c.custom), c.expected);
    }
}

}  // namespace
