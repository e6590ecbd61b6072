// The older agent's restart point: asked in every run, it is the named file
// with the smallest first id, no piece is loaded, and a failed list keeps the
// restart flag. Channel numbers are counted alike by both agents
// (agentshared/ChannelsTest).
#include <cstdint>
#include <string>
#include <vector>

#include "sim/CallNames.h"
#include "sim/SimArchiveManager.h"
#include "tests/agentshared/BothAgents.h"

namespace {

// Every added file gets this id, the same value the agent holds as its fdId.
const uint32_t c_restartFendralId = 1;
// Handed to the failed archive-list call; it appears in the first-error text expected below.
const int c_archiveFailure = 5;
const int32_t c_dataType = 1;
const int32_t c_logType = 4;

class LegacyRestartTest : public BothAgentsFixture<OlderAgent> {
protected:
    // The job's ids are the older agent's own members, set before it starts.
    LegacyRestartTest()
    {
        agent.m_initArgs.jobId = c_jobId;
        agent.m_initArgs.fdId = c_restartFendralId;
    }
    void AddFile(int64_t id, int32_t type, const std::string& name, int64_t leadingId)
    {
        // Adds a file of the given type to the job in the simulated archive manager, with
        // leadingId as the first id that the restart choice compares.
        sim::SimArchiveFile& file = sim::ArchiveManager().AddFile(id, c_jobId, type, name);
        file.fendralId = c_restartFendralId;
        file.leadingId = leadingId;
    }
    std::string LastArchFile() const { return agent.m_lastArchFName ? agent.m_lastArchFName : "(none)"; }
};

TEST_F(LegacyRestartTest, RestartPointIsTheNamedFileWithTheSmallestFirstId)
{
    struct File {
        const char* name;
        int64_t leadingId;
    };
    // Files are added with ids 101 upward in list order. p10b loses to p10a, which was added
    // earlier, and a leadingId of -1 read as unsigned is the largest value, so p4 wins.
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
        // Cleared before each case, so the files and calls of one case do not show up in the next.
        Sim().Reset();
        agent.m_restart = true;
        int64_t id = 100;
        for (const File& f : c.files)
            AddFile(++id, c_dataType, f.name, f.leadingId);
        agent.m_dataBackup = true;
        // Cleared with delete[] so each case starts with no restart point, and a case that finds
        // none shows "(none)".
        delete[] agent.m_lastArchFName;
        agent.m_lastArchFName = nullptr;
        EXPECT_EQ(agent.GetLastArchFileNameOfJob(), 0);
        EXPECT_EQ(LastArchFile(), c.expected);
        EXPECT_EQ(agent.m_restart, c.restart);
    }
}

// The first call, with m_dataBackup false, yields the log file; after m_dataBackup is set, a
// second call yields the data file, so the list is requested and filtered again on every call.
TEST_F(LegacyRestartTest, RestartAsksEveryRunForItsPhasesFiles)
{
    AddFile(1, c_logType, "log_piece", 1);
    AddFile(2, c_dataType, "data_piece", 1);
    agent.m_preview = true;
    agent.m_backup = OraAgentBase::c_roleRestore;
    EXPECT_EQ(agent.GetLastArchFileNameOfJob(), 0);
    EXPECT_EQ(LastArchFile(), "log_piece");
    EXPECT_EQ(Sim().Count(call::ArMgrClientAPI::getArchFileListForJob), 1u);
    agent.m_dataBackup = true;
    EXPECT_EQ(agent.GetLastArchFileNameOfJob(), 0);
    EXPECT_EQ(LastArchFile(), "data_piece");
}

TEST_F(LegacyRestartTest, NoFilesClearsTheRestartFlag)
{
    agent.m_restart = true;
    EXPECT_EQ(agent.GetLastArchFileNameOfJob(), 0);
    EXPECT_FALSE(agent.m_restart);
    EXPECT_EQ(LastArchFile(), "(none)");
}

TEST_F(LegacyRestartTest, ArchiveManagerFailureKeepsTheRestartFlag)
{
    agent.m_restart = true;
    // The list call fails with c_archiveFailure, which is why that code appears in the first error
    // while the restart flag stays set.
    Sim().Fail(call::ArMgrClientAPI::getArchFileListForJob, 1, c_archiveFailure);
    EXPECT_EQ(agent.GetLastArchFileNameOfJob(), -1);
    EXPECT_TRUE(agent.m_restart);
    EXPECT_STREQ(agent.m_firstErr, "Archive Manager call for jobId 1234 returned with an error [5}.");
}

// A 300-character name set after a 1-character one is stored whole, not cut to the earlier length.
TEST_F(LegacyRestartTest, LongerNameReplacesAShorterOneWhole)
{
    agent.SetLastArchFileName("a");
    const std::string longer(300, 'b');
    agent.SetLastArchFileName(longer);
    EXPECT_EQ(LastArchFile(), longer);
}

}  // namespace
