#include <string>

#include "appmgr/KYAppType.h"
#include "tests/agent/AgentTestSupport.h"
#include "tests/legacy/LegacyTestSupport.h"

namespace {

const std::string c_oracle = std::to_string(KY_APPTYPE_ORACLE);
const std::string c_rac = std::to_string(KY_APPTYPE_ORACLE_RAC);

class LegacyTableRestoreWordsTest : public LegacyFixture {};

// Each restore phase word on a row of its own, so that one phase cannot hide
// another; "-tr" asks for the table phase without a phase number.
TEST_F(LegacyTableRestoreWordsTest, EachPhaseWordSetsItsOwnFlag)
{
    struct Case {
        const char* name;
        Words words;
        bool controlFile;
        bool data;
        bool table;
    } cases[] = {
        // clang-format off
        {"control file phase", {"agent", "-p", "1"},        true,  false, false},
        {"data phase",         {"agent", "-p", "2"},        false, true,  false},
        {"table phase",        {"agent", "-p", "3"},        false, false, true},
        {"unknown phase",      {"agent", "-p", "4"},        false, false, false},
        {"phase zero",         {"agent", "-p", "0"},        false, false, false},
        {"table word",         {"agent", "-tr"},            false, false, true},
        {"two phases",         {"agent", "-p", "1", "-p", "3"}, true, false, true},
        // clang-format on
    };
    for (auto& c : cases) {
        SCOPED_TRACE(c.name);
        TestLegacyAgent fresh;
        ASSERT_EQ(fresh.ParseArgs(c.words.argc(), c.words.argv()), 0);
        EXPECT_EQ(fresh.m_ctrlFileRestore, c.controlFile);
        EXPECT_EQ(fresh.m_dataRestore, c.data);
        EXPECT_EQ(fresh.m_tableRestore, c.table);
        EXPECT_EQ(fresh.GetJobMode(), 0u);
    }
}

// Only a RAC run with a job id counts as started by the job manager when no
// job word says so.
TEST_F(LegacyTableRestoreWordsTest, JobIdAndRacTypeMarkAJobManagerRun)
{
    struct Case {
        const char* name;
        Words words;
        bool started;
    } cases[] = {
        // clang-format off
        {"RAC with a job id",       {"agent", "-j", "7", "-at", c_rac.c_str()},    true},
        {"type before the job id",  {"agent", "-at", c_rac.c_str(), "-j", "1"},    true},
        {"RAC without a job id",    {"agent", "-at", c_rac.c_str()},               false},
        {"RAC with job id 0",       {"agent", "-j", "0", "-at", c_rac.c_str()},    false},
        {"RAC with a negative id",  {"agent", "-j", "-7", "-at", c_rac.c_str()},   false},
        {"job id of another type",  {"agent", "-j", "7", "-at", c_oracle.c_str()}, false},
        {"job id without a type",   {"agent", "-j", "7"},                          false},
        // clang-format on
    };
    for (auto& c : cases) {
        SCOPED_TRACE(c.name);
        TestLegacyAgent fresh;
        ASSERT_EQ(fresh.ParseArgs(c.words.argc(), c.words.argv()), 0);
        EXPECT_EQ(fresh.m_startedByJobManager, c.started);
    }
}

}  // namespace
