/*
 * Tests how the older agent chooses a restart point from the archive manager's file list for its
 * job, and how it numbers RMAN channels through a counter file. The fixture points the lock
 * directory into the test folder, creates the temporary directory and gives `legacy` the fixture's
 * job id and fendral id. AddFile records an archive file for that job in the simulated archive
 * manager, and GetLastArchFileNameOfJob picks from those files. The last test runs the older and
 * the newer agent in child processes to show that both draw from one shared counter file.
 */
#include <sys/stat.h>

#include <algorithm>
#include <cstdint>
#include <cstdlib>
#include <fstream>
#include <memory>
#include <string>
#include <vector>

#include "agent/AgentTestSupport.h"
#include "legacy/LegacyTestSupport.h"
#include "sim/CallNames.h"
#include "sim/SimArchiveManager.h"
#include "support/ChildProcess.h"

namespace {

typedef OraBaseContext C;

const uint32_t c_fendralId = 1;
// The error code the archive manager call fails with; it reappears in the first-error text as
// "[5}".
const int c_archiveFailure = 5;
// Data-type values for AddFile: a data-phase run asks for type 1 files, and a log-phase run for
// type 4.
const int32_t c_dataType = 1;
const int32_t c_logType = 4;
// 24 children for each agent kind, 48 channel numbers in all.
const int c_channelsPerKind = 24;

// The older agent with the product's temporary and lock directories in the
// test's folder; the newer agent of the same job counts in the same place.
class LegacyChannelsTest : public AgentFixture {
protected:
    void SetUp() override
    {
        AgentFixture::SetUp();
        // Both agents create their lock files under this directory, so the files stay inside the
        // test folder.
        setenv("ORA_LOCK_DIR", (TempDir() + "/locks").c_str(), 1);
        ::mkdir((TempDir() + "/temp").c_str(), 0700);
        legacy.SetEvent(&event);
        legacy.m_initArgs.jobId = c_jobId;
        legacy.m_initArgs.fdId = c_fendralId;
    }
    void TearDown() override
    {
        unsetenv("ORA_LOCK_DIR");
        AgentFixture::TearDown();
    }
    void AddFile(int64_t id, int32_t type, const std::string& name, int64_t leadingId)
    {
        sim::SimArchiveFile file;
        file.id = id;
        file.jobId = c_jobId;
        file.fendralId = c_fendralId;
        file.dataType = type;
        file.name = name;
        file.leadingId = leadingId;
        sim::ArchiveManager().AddFile(file);
    }
    // Printing "(none)" when the name is null lets the cases compare against one string.
    std::string LastArchFile() const { return legacy.m_lastArchFName ? legacy.m_lastArchFName : "(none)"; }

    TestLegacyAgent legacy;
};

TEST_F(LegacyChannelsTest, RestartPointIsTheNamedFileWithTheSmallestFirstId)
{
    struct File {
        const char* name;
        int64_t leadingId;
    };
    struct Case {
        const char* name;
        std::vector<File> files;
        const char* expected;  // "(none)": no restart point
        bool restart;
    } cases[] = {
        {"smallest id, earliest among equals", {{"p30", 30}, {"p10a", 10}, {"p10b", 10}}, "p10a", true},
        {"unnamed entries are skipped", {{"Not Named", 1}, {"NOT NAMED", 2}, {"", 3}, {"p9", 9}}, "p9", true},
        {"only unnamed entries", {{"not named", 1}, {"", 2}}, "(none)", false},
        {"ids compare unsigned", {{"negative", -1}, {"p4", 4}}, "p4", true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Reset empties the simulated archive manager, so one case's files do not leak into the
        // next.
        Sim().Reset();
        legacy.m_restart = true;
        // Ids start at 101 and rise in insertion order, so "earliest among equals" depends on the
        // order of c.files.
        int64_t id = 100;
        for (const File& f : c.files)
            AddFile(++id, c_dataType, f.name, f.leadingId);
        legacy.m_dataBackup = true;
        // The previous case's restart name is dropped so that an expected "(none)" cannot come
        // from it.
        delete[] legacy.m_lastArchFName;
        legacy.m_lastArchFName = nullptr;
        EXPECT_EQ(legacy.GetLastArchFileNameOfJob(), 0);
        EXPECT_EQ(LastArchFile(), c.expected);
        EXPECT_EQ(legacy.m_restart, c.restart);
    }
}

TEST_F(LegacyChannelsTest, RestartAsksEveryRunForItsPhasesFiles)
{
    AddFile(1, c_logType, "log_piece", 1);
    AddFile(2, c_dataType, "data_piece", 1);
    legacy.m_preview = true;
    // A restore preview that is not a data backup picks from the log-type files. After
    // m_dataBackup is set, the same job picks the data-type file.
    legacy.m_backup = OraAgentBase::c_roleRestore;
    EXPECT_EQ(legacy.GetLastArchFileNameOfJob(), 0);
    EXPECT_EQ(LastArchFile(), "log_piece");
    // One archive-manager query per call: the first call has asked once.
    EXPECT_EQ(Sim().Count(call::ArMgrClientAPI::getArchFileListForJob), 1u);
    legacy.m_dataBackup = true;
    EXPECT_EQ(legacy.GetLastArchFileNameOfJob(), 0);
    EXPECT_EQ(LastArchFile(), "data_piece");
}

TEST_F(LegacyChannelsTest, NoFilesClearsTheRestartFlag)
{
    legacy.m_restart = true;
    EXPECT_EQ(legacy.GetLastArchFileNameOfJob(), 0);
    // An empty file list counts as "no restart point", not as a failure: the result is 0 and the
    // flag is cleared.
    EXPECT_FALSE(legacy.m_restart);
    EXPECT_EQ(LastArchFile(), "(none)");
}

TEST_F(LegacyChannelsTest, ArchiveManagerFailureKeepsTheRestartFlag)
{
    legacy.m_restart = true;
    Sim().Fail(call::ArMgrClientAPI::getArchFileListForJob, 1, c_archiveFailure);
    // A failed archive-manager call returns -1 but leaves the restart flag as it was.
    EXPECT_EQ(legacy.GetLastArchFileNameOfJob(), -1);
    EXPECT_TRUE(legacy.m_restart);
    EXPECT_STREQ(legacy.m_firstErr, "Archive Manager call for jobId 1234 returned with an error [5}.");
}

TEST_F(LegacyChannelsTest, LongerNameReplacesAShorterOneWhole)
{
    legacy.SetLastArchFileName("a");
    const std::string longer(300, 'b');
    // A 300-character name after a one-character one must come back whole, not cut to the first
    // name's length.
    legacy.SetLastArchFileName(longer);
    EXPECT_EQ(LastArchFile(), longer);
}

TEST_F(LegacyChannelsTest, CounterPathAndRemoval)
{
    char path[1024];
    ASSERT_EQ(legacy.GetChannelParamFileName(path, sizeof path), 0);
    // The counter file is the temporary directory plus "/temp/ky_channel_info" and the job id,
    // here 1234.
    EXPECT_EQ(std::string(path), TempDir() + "/temp/ky_channel_info1234");
    char tiny[8];
    // An 8-byte buffer cannot hold that path, so the call fails with -1.
    EXPECT_EQ(legacy.GetChannelParamFileName(tiny, sizeof tiny), -1);
    EXPECT_EQ(legacy.GetIncrementalChannelNumber(), 1);
    EXPECT_EQ(legacy.GetIncrementalChannelNumber(), 2);
    // Deleting resets the counter to start at 1 again, and deleting a file that is already gone
    // still returns 0.
    EXPECT_EQ(legacy.DeleteChannelParamFile(), 0);
    EXPECT_EQ(legacy.DeleteChannelParamFile(), 0);
    EXPECT_EQ(legacy.GetIncrementalChannelNumber(), 1);
}

TEST_F(LegacyChannelsTest, OlderAndNewerAgentsOfOneJobCountInOneFile)
{
    TestAgent newer;
    // The newer agent gets a backup data-phase context for the same job id, so it must use the
    // same counter file as `legacy`.
    GiveContext(newer, C::eJmBackup | C::eJmDataPhase);
    ASSERT_EQ(Ctx(newer).GetJobId(), c_jobId);

    std::vector<ChildProcess::Body> bodies;
    for (int i = 0; i < c_channelsPerKind; ++i) {
        bodies.push_back([this](ChildChannel& out) {
            // Each child prints the number it drew. The children are separate processes, so their
            // increments can only meet in the file.
            out.Say(std::to_string(legacy.GetIncrementalChannelNumber()) + "\n");
            return 0;
        });
        bodies.push_back([&newer](ChildChannel& out) {
            out.Say(std::to_string(newer.GetIncrementalChannelNumber()) + "\n");
            return 0;
        });
    }
    std::vector<int> numbers;
    for (const ChildResult& result : RunInChildren(bodies)) {
        ASSERT_TRUE(result.Succeeded());
        numbers.push_back(std::stoi(result.output));
    }
    // After sorting, the 48 numbers must be exactly 1..48: any duplicate or gap means two
    // increments collided.
    std::sort(numbers.begin(), numbers.end());
    for (size_t i = 0; i < numbers.size(); ++i)
        EXPECT_EQ(numbers[i], static_cast<int>(i) + 1);
    // The parent's own draws continue after the children's: 49, then 50.
    EXPECT_EQ(newer.GetIncrementalChannelNumber(), 2 * c_channelsPerKind + 1);
    EXPECT_EQ(legacy.GetIncrementalChannelNumber(), 2 * c_channelsPerKind + 2);
}

}  // namespace
