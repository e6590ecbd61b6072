#include <string>

#include "registry/standin/RegistryStore.h"
#include "tests/legacy/LegacyTestSupport.h"
#include "tests/support/TimeZoneGuard.h"
#include "util/standin/KyVirtualClock.h"

// What only the older agent does in naming RMAN's tags and pieces, and its
// shift of the host's time; what both agents do alike runs over both in
// tests/agentshared/RmanNamesTest.cpp.
namespace {

const long long c_jobId = 12;
const long long c_snapJobId = 77;
// 2023-11-14 22:13:20 UTC.
const long long c_time = 1700000000;
const char* const c_rmanSection = "OracleAgent";

class LegacyRmanNamesTest : public LegacyFixture {
protected:
    void SetUp() override
    {
        LegacyFixture::SetUp();
        agent.m_initArgs.jobId = c_jobId;
        agent.m_snapJobId = c_snapJobId;
    }
};

// Differs from the newer agent: an empty SID still names the instance, and
// its token goes from the tag.
TEST_F(LegacyRmanNamesTest, EmptySidRemovesItsToken)
{
    agent.m_oraSID = OwnedText("");
    std::string tag = "%SID%_%JOB%";
    agent.ParseRmanTagFormat(tag, c_time, false);
    EXPECT_EQ(tag, "_12");
}

// Differs from the newer agent: the custom format is used as read, its
// markers left to the executable, and an empty one gives an empty format.
TEST_F(LegacyRmanNamesTest, CustomPieceFormatsKeepTheirMarkers)
{
    struct Case {
        const char* name;
        bool snapToTape;
        const char* custom;
        const char* expected;
    } cases[] = {
        {"custom keeps its markers", false, " arch_<KYJOBID>_%U ", "arch_<KYJOBID>_%U"},
        {"custom of snap to tape keeps its markers", true, "x<KYJOBID>", "x<KYJOBID>"},
        {"empty custom gives an empty format", false, "", ""},
        {"blank custom gives an empty format", false, "   ", ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        agent.m_snapToTape = c.snapToTape;
        RegistryStore::Write(c_rmanSection, "sCustomBackupPieceFormat", c.custom);
        std::string format = "caller's";
        agent.BackupPieceFormat(format, false);
        EXPECT_EQ(format, c.expected);
    }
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
        const TimeZoneGuard zone(c.zone);
        EXPECT_EQ(agent.GetTimeShiftSecs(), c.expected);
    }
    // Central European summer time on that day is not in force; in July it is.
    {
        KyVirtualClock::Enable(1689415200000LL);  // 2023-07-15 10:00:00 UTC
        const TimeZoneGuard zone("CET-1CEST,M3.5.0,M10.5.0/3");
        EXPECT_EQ(agent.GetTimeShiftSecs(), 7200);
    }
}

}  // namespace
