#include <string>

#include "common/OracleProp_t.h"
#include "tests/agent/AgentTestSupport.h"

// What only the newer agent does in naming RMAN's tags and pieces; what both
// agents do alike runs over both in tests/agentshared/RmanNamesTest.cpp.
namespace {

typedef OraBaseContext C;

const long long c_snapJobId = 77;
// 2023-11-14 22:13:20 UTC.
const long long c_time = 1700000000;

class RmanNamesTest : public AgentFixture {
protected:
    void Start(unsigned long long jobMode, const char* sid = "ORCL")
    {
        GiveContext(agent, jobMode);
        Ctx(agent).SetSnapJobId(c_snapJobId);
        Ctx(agent).SetRegSectionName("OracleAgent");
        Ctx(agent).AllocateOracleProp();
        Ctx(agent).GetOracleProp()->m_sid = sid;
    }

    TestAgent agent;
};

TEST_F(RmanNamesTest, TagOfTheContextsJob)
{
    struct Case {
        const char* name;
        unsigned long long jobMode;
        const char* sid;
        const char* tag;
        const char* expected;
    } cases[] = {
        // Only the data phase's mode bit names the phase DATA.
        {"phase log of a restore", C::eJmRestore, "ORCL", "%PHASE%", "LOG"},
        // Differs from the older agent: an empty SID is no SID.
        {"empty sid keeps the token", C::eJmBackup, "", "%SID%_%JOB%", "%SID%_1234"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Start(c.jobMode, c.sid);
        std::string tag = c.tag;
        agent.ParseRmanTagFormat(tag, c_time, false);
        EXPECT_EQ(tag, c.expected);
    }
}

// Differs from the older agent: a custom format's job-id markers are the
// agent's to resolve, except in a preview, and an empty one is no format.
TEST_F(RmanNamesTest, CustomPieceFormatsResolveTheirMarkers)
{
    struct Case {
        const char* name;
        unsigned long long jobMode;
        const char* custom;
        const char* expected;
    } cases[] = {
        {"custom", C::eJmBackup, "  arch_<KYJOBID>_%U_<KYJOBID> ", "arch_1234_%U_1234"},
        {"custom of a preview keeps markers", C::eJmBackup | C::eJmPreview, "arch_<KYJOBID>", "arch_<KYJOBID>"},
        {"custom of snap to tape", C::eJmBackup | C::eJmSnapToTape, "x<KYJOBID>", "x77"},
        {"empty custom falls back", C::eJmBackup, "", "1234_%d_%U"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Start(c.jobMode);
        RegistryStore::Write("OracleAgent", "sCustomBackupPieceFormat", c.custom);
        std::string format;
        agent.BackupPieceFormat(format, false);
        EXPECT_EQ(format, c.expected);
    }
}

}  // namespace
