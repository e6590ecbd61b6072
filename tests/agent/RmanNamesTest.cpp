#include <cstdlib>
#include <ctime>
#include <string>

#include "agent/AgentTestSupport.h"
#include "agentshared/RmanNaming.h"
#include "common/OracleProp_t.h"
#include "jobmgr/KYBkpJobClient.h"
#include "sim/CallNames.h"

namespace {

typedef OraBaseContext C;
namespace call = sim::call;

const long long c_snapJobId = 77;
const long long c_fendralNumber = 0xAB12;
const int c_levelFull = KYBKPLEVEL_FULL;
const int c_levelIncr = KYBKPLEVEL_INCR;
// 2023-11-14 22:13:20 UTC.
const long long c_time = 1700000000;

class RmanNamesTest : public AgentFixture {
protected:
    void Start(unsigned long long jobMode, const std::string& sid = "ORCL")
    {
        GiveContext(agent, jobMode);
        Ctx(agent).SetSnapJobId(c_snapJobId);
        Ctx(agent).SetBkpLevel(c_levelFull);
        if (!sid.empty()) {
            Ctx(agent).AllocateOracleProp();
            Ctx(agent).GetOracleProp()->m_sid = sid;
        }
        sim::AppMgr().SetFendralNumber(1, c_fendralNumber);
        Subclient().Set("subclientName", "nightly");
    }
    std::string Tag(std::string tag, long long time = c_time, bool clientTime = false)
    {
        agent.ParseRmanTagFormat(tag, time, clientTime);
        return tag;
    }

    TestAgent agent;
};

TEST_F(RmanNamesTest, TagTokensExpand)
{
    struct Case {
        const char* name;
        unsigned long long jobMode;
        const char* sid;
        const char* tag;
        const char* expected;
    } cases[] = {
        {"phase data", C::eJmBackup | C::eJmDataPhase, "ORCL", "%PHASE%", "DATA"},
        {"phase log of a restore", C::eJmRestore, "ORCL", "%PHASE%", "LOG"},
        {"sid", C::eJmBackup, "ORCL", "X_%SID%", "X_ORCL"},
        {"empty sid stays", C::eJmBackup, "", "%SID%_%JOB%", "%SID%_1234"},
        {"level", C::eJmBackup, "ORCL", "%LVL%", "FULL"},
        {"fendral in hex", C::eJmBackup, "ORCL", "%FD%", "AB12"},
        {"subclient name", C::eJmBackup, "ORCL", "%SC%", "nightly"},
        {"job once", C::eJmBackup, "ORCL", "%JOB%_%JOB%", "1234_%JOB%"},
        {"date and time in UTC", C::eJmBackup, "ORCL", "%DATE%%TIME%", "20231114221320"},
        {"no tokens", C::eJmBackup, "ORCL", "weekly-full", "weekly-full"},
        {"lower case is no token", C::eJmBackup, "ORCL", "%sid%", "%sid%"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Start(c.jobMode, c.sid);
        EXPECT_EQ(Tag(c.tag), c.expected);
    }
}

TEST_F(RmanNamesTest, EpochZeroAndIncrementalLevel)
{
    Start(C::eJmBackup);
    Ctx(agent).SetBkpLevel(c_levelIncr);
    EXPECT_EQ(Tag("%DATE%%TIME%", 0), "19700101000000");
    EXPECT_EQ(Tag("%LVL%"), "INCR");
}

TEST_F(RmanNamesTest, ClientTimeIsLocalAndNamesTheSnapshotJob)
{
    const char* saved = std::getenv("TZ");
    const std::string oldTz = saved ? saved : "";
    setenv("TZ", "UTC-2", 1);
    tzset();
    Start(C::eJmBackup);
    const std::string tag = Tag("%JOB%%DATE%%TIME%", c_time, true);
    if (saved)
        setenv("TZ", oldTz.c_str(), 1);
    else
        unsetenv("TZ");
    tzset();
    EXPECT_EQ(tag, "7720231115001320");
}

TEST_F(RmanNamesTest, ReplacementsAreExpandedByLaterTokens)
{
    // A SID holding a later token has that token expanded in turn.
    Start(C::eJmBackup, "A%JOB%");
    EXPECT_EQ(Tag("%SID%"), "A1234");
}

TEST_F(RmanNamesTest, UnsafeCharactersLeaveSidAndSubclientName)
{
    Start(C::eJmBackup, "OR';CL\"");
    Subclient().Set("subclientName", "a'b;c\nd e");
    EXPECT_EQ(Tag("%SID%-%SC%"), "ORCL-abcd e");
}

TEST_F(RmanNamesTest, MissingSubclientKeepsItsTokenAndMissingFendralGivesZero)
{
    Start(C::eJmBackup);
    Ctx(agent).SetSubclientId(999);
    sim::AppMgr().Reset();
    EXPECT_EQ(Tag("%SC%-%FD%"), "%SC%-0");
}

TEST_F(RmanNamesTest, TagLimit)
{
    Start(C::eJmBackup);
    const std::string exact(RmanNaming::c_maxTagLength, 'T');
    EXPECT_EQ(Tag(exact), exact);
    EXPECT_EQ(Sim().Count(call::EvEvent::MajorEvent), 0u);

    const std::string longer = exact + "%JOB%";
    EXPECT_EQ(Tag(longer), exact);
    const auto events = Sim().CallsTo(call::EvEvent::MajorEvent);
    ASSERT_EQ(events.size(), 1u);
    EXPECT_EQ(events[0].args[0], sim::Hex(RmanNaming::c_tagTooLongEvent));
    EXPECT_TRUE(Sim().HasLog("which expanded to [" + exact + "1234] exceeded the  31 characters limit"));
}

TEST_F(RmanNamesTest, PieceFormatDisabledByFlag)
{
    struct Case {
        const char* value;  // null: not configured
        bool disabled;
    } cases[] = {{"yes", true}, {"Y", true}, {"no", false}, {"", false}, {nullptr, false}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.value ? c.value : "(absent)");
        Start(C::eJmBackup);
        if (c.value)
            RegistryStore::Write("OracleAgent", "sDisableBackupPieceFormat", c.value);
        else
            RegistryStore::Delete("OracleAgent", "sDisableBackupPieceFormat");
        std::string format = "caller's";
        agent.BackupPieceFormat(format, false);
        EXPECT_EQ(format, c.disabled ? "caller's" : "1234_%d_%U");
    }
}

TEST_F(RmanNamesTest, PieceFormats)
{
    struct Case {
        const char* name;
        unsigned long long jobMode;
        const char* custom;  // null: none configured
        const char* expected;
    } cases[] = {
        {"default", C::eJmBackup, nullptr, "1234_%d_%U"},
        {"default of a preview", C::eJmBackup | C::eJmPreview, nullptr, "<KYJOBID>_%d_%U"},
        {"default of snap to tape", C::eJmBackup | C::eJmSnapToTape, nullptr, "77_%d_%U"},
        {"custom", C::eJmBackup, "  arch_<KYJOBID>_%U_<KYJOBID> ", "arch_1234_%U_1234"},
        {"custom of a preview keeps markers", C::eJmBackup | C::eJmPreview, "arch_<KYJOBID>", "arch_<KYJOBID>"},
        {"custom of snap to tape", C::eJmBackup | C::eJmSnapToTape, "x<KYJOBID>", "x77"},
        {"empty custom falls back", C::eJmBackup, "", "1234_%d_%U"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Start(c.jobMode);
        Ctx(agent).SetRegSectionName("OracleAgent");
        if (c.custom)
            RegistryStore::Write("OracleAgent", "sCustomBackupPieceFormat", c.custom);
        else
            RegistryStore::Delete("OracleAgent", "sCustomBackupPieceFormat");
        std::string format;
        agent.BackupPieceFormat(format, false);
        EXPECT_EQ(format, c.expected);
    }
}

}  // namespace
