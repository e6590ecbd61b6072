#include <cstdlib>
#include <ctime>
#include <string>

#include "agentshared/RmanNaming.h"
#include "jobmgr/KYBkpJobClient.h"
#include "legacy/LegacyTestSupport.h"
#include "registry/standin/RegistryStore.h"
#include "sim/CallNames.h"
#include "sim/SimAppManager.h"
#include "util/standin/KyVirtualClock.h"

namespace {

const long long c_jobId = 12;
const long long c_snapJobId = 77;
const uint32_t c_fendralId = 3;
const uint32_t c_appId = 5;
const long c_instanceId = 7;
const uint64_t c_fendralNumber = 0xAB12;
const int c_levelFull = KYBKPLEVEL_FULL;
const int c_levelIncr = KYBKPLEVEL_INCR;
// 2023-11-14 22:13:20 UTC.
const long long c_time = 1700000000;
const char* const c_section = "OracleAgent";

// Sets TZ for the scope and restores it after.
class TimeZone {
public:
    explicit TimeZone(const char* zone)
    {
        const char* saved = std::getenv("TZ");
        m_had = saved != nullptr;
        m_saved = saved ? saved : "";
        setenv("TZ", zone, 1);
        tzset();
    }
    ~TimeZone()
    {
        if (m_had)
            setenv("TZ", m_saved.c_str(), 1);
        else
            unsetenv("TZ");
        tzset();
    }

private:
    bool m_had = false;
    std::string m_saved;
};

class LegacyRmanNamesTest : public LegacyFixture {
protected:
    void SetUp() override
    {
        LegacyFixture::SetUp();
        agent.m_initArgs.jobId = c_jobId;
        agent.m_initArgs.fdId = c_fendralId;
        agent.m_initArgs.appId = c_appId;
        agent.m_snapJobId = c_snapJobId;
        agent.m_backupLevel = c_levelFull;
        sim::AppMgr().AddSubclient(c_appId, c_instanceId).Set("subclientName", "nightly");
        sim::AppMgr().SetFendralNumber(c_fendralId, c_fendralNumber);
    }
    void Sid(const char* sid)
    {
        delete[] agent.m_oraSID;
        agent.m_oraSID = sid ? OwnedText(sid) : nullptr;
    }
    std::string Tag(std::string tag, long long time = c_time, bool clientTime = false)
    {
        agent.ParseRmanTagFormat(tag, time, clientTime);
        return tag;
    }
    std::string Format(const char* custom, std::string format = "")
    {
        if (custom)
            RegistryStore::Write(c_section, "sCustomBackupPieceFormat", custom);
        else
            RegistryStore::Delete(c_section, "sCustomBackupPieceFormat");
        agent.BackupPieceFormat(format, false);
        return format;
    }
};

TEST_F(LegacyRmanNamesTest, TagTokensFromTheAgentsMembers)
{
    struct Case {
        const char* name;
        bool data;
        const char* sid;  // null: m_oraSID unset
        int level;
        const char* tag;
        const char* expected;
    } cases[] = {
        {"-data phase", true, "ORCL", c_levelFull, "%PHASE%", "DATA"},
        {"log phase without -data", false, "ORCL", c_levelFull, "%PHASE%", "LOG"},
        {"sid", false, "ORCL", c_levelFull, "X_%SID%", "X_ORCL"},
        // Differs from the newer agent: an empty SID removes the token.
        {"empty sid removes the token", false, "", c_levelFull, "%SID%_%JOB%", "_12"},
        {"unset sid keeps the token", false, nullptr, c_levelFull, "%SID%_%JOB%", "%SID%_12"},
        {"full", false, "ORCL", c_levelFull, "%LVL%", "FULL"},
        {"incremental", false, "ORCL", c_levelIncr, "%LVL%", "INCR"},
        {"fendral number of -a", false, "ORCL", c_levelFull, "%FD%", "AB12"},
        {"application id of -a names the subclient", false, "ORCL", c_levelFull, "%SC%", "nightly"},
        {"job once", false, "ORCL", c_levelFull, "%JOB%_%JOB%", "12_%JOB%"},
        {"date and time in UTC", false, "ORCL", c_levelFull, "%DATE%%TIME%", "20231114221320"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        agent.m_dataBackup = c.data;
        agent.m_backupLevel = c.level;
        Sid(c.sid);
        EXPECT_EQ(Tag(c.tag), c.expected);
    }
}

TEST_F(LegacyRmanNamesTest, ClientTimeIsLocalAndNamesTheSnapshotJob)
{
    const TimeZone zone("UTC-2");
    EXPECT_EQ(Tag("%JOB%%DATE%%TIME%", c_time, true), "7720231115001320");
}

TEST_F(LegacyRmanNamesTest, OverLongTagIsReportedOnTheAgentsEventAndCut)
{
    Sid("ORCL");
    const std::string exact(RmanNaming::c_maxTagLength, 'T');
    EXPECT_EQ(Tag(exact), exact);
    EXPECT_EQ(Sim().Count(call::EvEvent::MajorEvent), 0u);

    EXPECT_EQ(Tag(exact + "%JOB%"), exact);
    const auto events = Sim().CallsTo(call::EvEvent::MajorEvent);
    ASSERT_EQ(events.size(), 1u);
    EXPECT_EQ(events[0].args[0], sim::Hex(RmanNaming::c_tagTooLongEvent));
    EXPECT_TRUE(Sim().HasLog("which expanded to [" + exact + "12] exceeded the  31 characters limit"));
}

TEST_F(LegacyRmanNamesTest, PieceFormats)
{
    struct Case {
        const char* name;
        bool preview;
        bool snapToTape;
        const char* custom;  // null: not configured
        const char* expected;
    } cases[] = {
        {"default", false, false, nullptr, "12_%d_%U"},
        {"default of a preview", true, false, nullptr, "<KYJOBID>_%d_%U"},
        {"default of snap to tape", false, true, nullptr, "77_%d_%U"},
        // Differs from the newer agent: the custom format is used as read.
        {"custom keeps its markers", false, false, " arch_<KYJOBID>_%U ", "arch_<KYJOBID>_%U"},
        {"custom of snap to tape keeps its markers", false, true, "x<KYJOBID>", "x<KYJOBID>"},
        {"empty custom gives an empty format", false, false, "", ""},
        {"blank custom gives an empty format", false, false, "   ", ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        agent.m_preview = c.preview;
        agent.m_snapToTape = c.snapToTape;
        EXPECT_EQ(Format(c.custom, "caller's"), c.expected);
    }
}

TEST_F(LegacyRmanNamesTest, DisabledFormatLeavesTheCallersText)
{
    RegistryStore::Write(c_section, "sDisableBackupPieceFormat", "yes");
    EXPECT_EQ(Format("custom", "caller's"), "caller's");
    RegistryStore::Write(c_section, "sDisableBackupPieceFormat", "no");
    EXPECT_EQ(Format("custom", "caller's"), "custom");
}

TEST_F(LegacyRmanNamesTest, TimeShiftOfTheHost)
{
    KyVirtualClock::Enable(c_time * 1000);
    struct Case {
        const char* zone;
        long long expected;
    } cases[] = {{"UTC", 0}, {"UTC-2", 7200}, {"UTC+5", -18000}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.zone);
        const TimeZone zone(c.zone);
        EXPECT_EQ(agent.GetTimeShiftSecs(), c.expected);
    }
    // Central European summer time on that day is not in force; in July it is.
    {
        KyVirtualClock::Enable(1689415200000LL);  // 2023-07-15 10:00:00 UTC
        const TimeZone zone("CET-1CEST,M3.5.0,M10.5.0/3");
        EXPECT_EQ(agent.GetTimeShiftSecs(), 7200);
    }
}

}  // namespace
