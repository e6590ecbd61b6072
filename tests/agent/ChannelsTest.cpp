/*
 * Tests two things. The first is the per-job channel counter that GetIncrementalChannelNumber
 * keeps in a file in the agent's temporary directory, guarded by a named semaphore. The second is
 * the restart lookup that loads a job's named archive pieces. Each ChannelsTest gives its agent a
 * backup data-phase context in SetUp and puts ORA_LOCK_DIR in the test folder, so the counter file
 * and its lock sit beside the test. Counter cases plant raw bytes, call the agent, and read four
 * bytes back as an int32 to see what it stored. Child processes show that concurrent callers, and
 * a caller after a killed lock holder, still get consistent numbers. RestartTest seeds the archive
 * manager simulation and checks the piece store and restart mode.
 */
#include <signal.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cstdint>
#include <fstream>
#include <functional>
#include <string>
#include <vector>

#include "agent/AgentTestSupport.h"
#include "agentshared/ChannelCounter.h"
#include "common/ArchDataTypes.h"
#include "sim/CallNames.h"
#include "sim/SimArchiveManager.h"
#include "support/ChildProcess.h"
#include "support/FaultSweep.h"
#include "util/KyNamedSemaphore.h"

namespace {

typedef OraBaseContext C;

// Number of child processes in ManyProcessesGetUniqueConsecutiveNumbers, each drawing one number;
// the file must end holding this count.
const int c_channels = 64;
// A user id that is not the test's own, for files of another owner.
const uid_t c_otherUid = 12345;
// Code the simulated archive manager list call is made to return; it shows up inside the
// first-error text the agent records.
const int c_archiveFailure = 5;

class ChannelsTest : public AgentFixture {
protected:
    void SetUp() override
    {
        AgentFixture::SetUp();
        // ORA_LOCK_DIR points the lock files into the test folder. The directory ORA_TEMP_DIR
        // names is created because the counter file is made inside it.
        setenv("ORA_LOCK_DIR", (TempDir() + "/locks").c_str(), 1);
        ::mkdir((TempDir() + "/temp").c_str(), 0700);
        // Every test starts with the agent holding a backup data-phase context for the fixture's
        // job, whose id the counter file name carries.
        GiveContext(agent, C::eJmBackup | C::eJmDataPhase);
    }
    void TearDown() override
    {
        unsetenv("ORA_LOCK_DIR");
        AgentFixture::TearDown();
    }
    // Asks the agent for the counter file path; with a 1024-byte buffer the call must succeed.
    std::string CounterPath()
    {
        char path[1024];
        EXPECT_EQ(agent.GetChannelParamFileName(path, sizeof path), 0);
        return path;
    }
    // Replaces the file's whole content with exactly these bytes, so short or crafted counters can
    // be planted.
    void WriteCounter(const std::string& bytes) { std::ofstream(CounterPath(), std::ios::binary) << bytes; }
    // Reads the first four bytes as a native int32; -1 stays when the file cannot be opened.
    int32_t ReadCounter()
    {
        int32_t value = -1;
        std::ifstream(CounterPath(), std::ios::binary).read(reinterpret_cast<char*>(&value), sizeof value);
        return value;
    }

    TestAgent agent;
};

TEST_F(ChannelsTest, CounterFileNamesTheJobInTheTemporaryDirectory)
{
    // The name ends in the fixture's job id, 1234. An 8-byte buffer cannot hold the path, so the
    // call returns -1 instead of truncating.
    EXPECT_EQ(CounterPath(), TempDir() + "/temp/ky_channel_info1234");
    char tiny[8];
    EXPECT_EQ(agent.GetChannelParamFileName(tiny, sizeof tiny), -1);
}

TEST_F(ChannelsTest, NumbersCountUpAndStartAgainAfterRemoval)
{
    // The first call creates the file holding 1. Deleting twice succeeds both times, so a missing
    // file is not an error, and counting then restarts at 1.
    EXPECT_EQ(agent.GetIncrementalChannelNumber(), 1);
    EXPECT_EQ(ReadCounter(), 1);
    EXPECT_EQ(agent.GetIncrementalChannelNumber(), 2);
    EXPECT_EQ(agent.DeleteChannelParamFile(), 0);
    EXPECT_EQ(agent.DeleteChannelParamFile(), 0);
    EXPECT_EQ(agent.GetIncrementalChannelNumber(), 1);
}

TEST_F(ChannelsTest, ShortFileCountsAsNew)
{
    // Zero to three bytes hold no whole int32, so each such file is treated as a fresh counter and
    // yields 1.
    for (const std::string bytes : {"", "\x01", "\x01\x02", "\x01\x02\x03"}) {
        SCOPED_TRACE(bytes.size());
        WriteCounter(bytes);
        EXPECT_EQ(agent.GetIncrementalChannelNumber(), 1);
    }
}

// The largest count a file can hold has no next number: it counts as none,
// as does a negative one; the count below it still goes up by one.
TEST_F(ChannelsTest, CountsAtTheLimitsOfTheFile)
{
    // Each case writes stored, then expects next to be both returned and written back, so the file
    // always holds the number last handed out.
    const struct {
        int32_t stored;
        int32_t next;
    } cases[] = {
        {INT32_MAX - 1, INT32_MAX}, {INT32_MAX, 1}, {INT32_MIN, 1}, {-1, 1}, {0, 1},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.stored);
        WriteCounter(std::string(reinterpret_cast<const char*>(&c.stored), sizeof c.stored));
        EXPECT_EQ(agent.GetIncrementalChannelNumber(), c.next);
        EXPECT_EQ(ReadCounter(), c.next);
    }
}

TEST_F(ChannelsTest, JobsCountApart)
{
    // A second agent on job 1235 gets its own counter file, so the sequences advance apart: 1 and
    // 1, then 2 for the first agent.
    TestAgent other;
    MakeContext(C::eJmBackup);
    ctx->SetJobId(c_jobId + 1);
    other.m_context.reset(ctx.release());
    EXPECT_EQ(agent.GetIncrementalChannelNumber(), 1);
    EXPECT_EQ(other.GetIncrementalChannelNumber(), 1);
    EXPECT_EQ(agent.GetIncrementalChannelNumber(), 2);
}

TEST_F(ChannelsTest, LinkInPlaceOfTheFileIsNotFollowed)
{
    const std::string target = TempDir() + "/victim";
    std::ofstream(target) << "keep";
    // A symbolic link is planted at the counter path. The agent still answers 1 and the target
    // keeps "keep", so the link is neither read nor written through.
    ASSERT_EQ(::symlink(target.c_str(), CounterPath().c_str()), 0);
    EXPECT_EQ(agent.GetIncrementalChannelNumber(), 1);
    std::string content;
    std::getline(std::ifstream(target), content);
    EXPECT_EQ(content, "keep");
}

// The temporary directory is shared: a counter another user could have set
// is neither counted on nor changed, and only the job's own file is removed.
TEST_F(ChannelsTest, ACounterOthersCouldHaveSetIsRefused)
{
    const std::string planted("\x29\0\0\0", 4);  // 41
    const std::string victim = TempDir() + "/victim";
    // Each case plants 41 by another route. The agent answers 1 without using it and leaves 41 in
    // place. Deletion removes the path only where removable is true: another user's file stays.
    const struct {
        const char* what;
        std::function<void()> plant;
        bool removable;
    } cases[] = {
        {"another user's file",
         [&] {
             WriteCounter(planted);
             // Passing -1 as the group leaves the file's group unchanged while the owner becomes
             // c_otherUid.
             ASSERT_EQ(::chown(CounterPath().c_str(), c_otherUid, static_cast<gid_t>(-1)), 0);
         },
         false},
        {"a file the group may write",
         [&] {
             WriteCounter(planted);
             ASSERT_EQ(::chmod(CounterPath().c_str(), 0620), 0);
         },
         true},
        {"a second name of another file",
         [&] {
             std::ofstream(victim, std::ios::binary) << planted;
             // A hard link makes the counter path a second name of victim, so writing through it
             // would change victim as well.
             ASSERT_EQ(::link(victim.c_str(), CounterPath().c_str()), 0);
         },
         true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        ::unlink(CounterPath().c_str());
        ::unlink(victim.c_str());
        c.plant();
        EXPECT_EQ(agent.GetIncrementalChannelNumber(), 1);
        EXPECT_EQ(ReadCounter(), 41);
        EXPECT_EQ(agent.DeleteChannelParamFile(), 0);
        EXPECT_EQ(::access(CounterPath().c_str(), F_OK) == 0, !c.removable);
    }
    // The refusals leave this message in the log, text as the agent writes it.
    EXPECT_TRUE(Sim().HasLog("Failed to read from  channel parameter file"));
}

TEST_F(ChannelsTest, SemaphoreFailureGivesOneAndLeavesTheFile)
{
    WriteCounter(std::string("\x05\0\0\0", 4));
    // With the semaphore lock failing, the agent gives 1 without touching the file, so the count
    // written above stays.
    Sim().Fail(call::KyNamedSemaphore::lock);
    EXPECT_EQ(agent.GetIncrementalChannelNumber(), 1);
    EXPECT_EQ(ReadCounter(), 5);
}

TEST_F(ChannelsTest, ManyProcessesGetUniqueConsecutiveNumbers)
{
    // Each child runs with its own copy of the agent and draws one number through the shared file
    // and semaphore, printing it for the parent.
    std::vector<ChildProcess::Body> bodies(c_channels, [this](ChildChannel& out) {
        out.Say(std::to_string(agent.GetIncrementalChannelNumber()) + "\n");
        return 0;
    });
    std::vector<int> numbers;
    for (const ChildResult& result : RunInChildren(bodies)) {
        ASSERT_TRUE(result.Succeeded());
        numbers.push_back(std::stoi(result.output));
    }
    // Once sorted, the numbers must be exactly 1 to 64 with no gap or repeat, and the file keeps
    // the last one.
    std::sort(numbers.begin(), numbers.end());
    for (int i = 0; i < c_channels; ++i)
        EXPECT_EQ(numbers[i], i + 1);
    EXPECT_EQ(ReadCounter(), c_channels);
}

TEST_F(ChannelsTest, KilledHolderFreesTheLock)
{
    // The child takes the same named semaphore the counter uses and blocks in pause while holding
    // it.
    ChildProcess holder([](ChildChannel& out) {
        KyNamedSemaphore semaphore(ChannelCounter::c_semaphoreName);
        if (!semaphore.lock())
            return 1;
        out.Say("held\n");
        ::pause();
        return 0;
    });
    ASSERT_TRUE(holder.WaitFor("held"));
    // SIGKILL gives the holder no chance to unlock. The next child still gets 1, so the lock does
    // not stay held after its holder dies.
    holder.Kill(SIGKILL);
    holder.Wait();
    const ChildResult next = RunInChild([this](ChildChannel& out) {
        out.Say(std::to_string(agent.GetIncrementalChannelNumber()));
        return 0;
    });
    ASSERT_TRUE(next.Succeeded());
    EXPECT_EQ(next.output, "1");
}

class RestartTest : public ChannelsTest {
protected:
    // Adds an archive file of the fixture's job. leadingId and furtherId are offset from id by
    // 1000 and 2000 so the piece's id parts can be told apart.
    void AddFile(int64_t id, const std::string& name, int32_t type = archtype::c_data, int64_t size = 100)
    {
        sim::SimArchiveFile file;
        file.id = id;
        file.jobId = c_jobId;
        file.fendralId = 1;
        file.dataType = type;
        file.name = name;
        file.size = size;
        file.leadingId = id + 1000;
        file.furtherId = id + 2000;
        sim::ArchiveManager().AddFile(file);
    }
};

TEST_F(RestartTest, NamedPiecesAreLoadedAndTheFirstIsTheLastArchiveFile)
{
    // The names "not named" and "" are skipped and the logs file is not loaded. The remaining data
    // pieces load in the order given, and the first becomes the last archive file name.
    AddFile(11, "not named");
    AddFile(12, "piece_b");
    AddFile(13, "");
    AddFile(14, "piece_a", archtype::c_data, 4096);
    AddFile(15, "log_piece", archtype::c_logs);
    // Restart mode starts off and must be switched on once named pieces are found.
    Ctx(agent).SetRestartMode(false);
    EXPECT_EQ(agent.GetLastArchFileNameOfJob(), 0);
    EXPECT_TRUE(Ctx(agent).GetRestartMode());
    EXPECT_EQ(Ctx(agent).GetLastArchFileName(), "piece_b");
    std::vector<std::string> names;
    agent.m_pieceStore.IterateMap([&](const RmanPiece& piece) { names.push_back(piece.m_name); }, 0);
    EXPECT_EQ(names, (std::vector<std::string>{"piece_b", "piece_a"}));
    const RmanPiece* piece = agent.m_pieceStore.GetPieceByName("piece_a");
    ASSERT_NE(piece, nullptr);
    EXPECT_EQ(piece->m_size, 4096);
    EXPECT_EQ(piece->m_fileType, archtype::c_data);
    // For file 14, the parts come from id (14), furtherId (14+2000=2014) and leadingId
    // (14+1000=1014) in that order.
    EXPECT_EQ(piece->m_afileId.m_part1, 14u);
    EXPECT_EQ(piece->m_afileId.m_part2, 2014u);
    EXPECT_EQ(piece->m_afileId.m_part3, 1014u);
}

TEST_F(RestartTest, NothingToRestartFrom)
{
    struct Case {
        const char* name;
        unsigned long long jobMode;
        bool unnamedOnly;
        bool asked;
    } cases[] = {
        {"preview", C::eJmBackup | C::eJmPreview, false, false},
        {"restore", C::eJmRestore, false, false},
        {"no files", C::eJmBackup, false, true},
        {"unnamed files only", C::eJmBackup | C::eJmDataPhase, true, true},
    };
    // In every case the call returns 0, clears restart mode and loads nothing. Preview and restore
    // never query the archive manager; the other two query it once.
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Sim().Reset();
        if (c.unnamedOnly) {
            AddFile(1, "NOT NAMED");
            AddFile(2, "");
        } else {
            AddFile(3, "piece_x", archtype::c_logs);
        }
        GiveContext(agent, c.jobMode);
        // The "no files" case asks for another job id, so the seeded logs file does not belong to
        // it.
        Ctx(agent).SetJobId(c.unnamedOnly || !c.asked ? c_jobId : c_jobId + 1);
        Ctx(agent).SetRestartMode(true);
        EXPECT_EQ(agent.GetLastArchFileNameOfJob(), 0);
        EXPECT_FALSE(Ctx(agent).GetRestartMode());
        EXPECT_TRUE(agent.m_pieceStore.IsEmpty());
        EXPECT_EQ(Sim().Count(call::ArMgrClientAPI::getArchFileListForJob), c.asked ? 1u : 0u);
    }
}

TEST_F(RestartTest, ArchiveManagerFailureIsTheFirstError)
{
    AddFile(12, "piece_b");
    Ctx(agent).SetRestartMode(true);
    // Makes the list query fail with c_archiveFailure. The call returns -1, clears restart mode,
    // loads nothing and records the failure as the first error.
    Sim().Fail(call::ArMgrClientAPI::getArchFileListForJob, 0, c_archiveFailure);
    EXPECT_EQ(agent.GetLastArchFileNameOfJob(), -1);
    EXPECT_FALSE(Ctx(agent).GetRestartMode());
    EXPECT_TRUE(agent.m_pieceStore.IsEmpty());
    EXPECT_STREQ(agent.m_firstErr, "Archive Manager call for jobId 1234 returned with an error [5}.");
}

}  // namespace
