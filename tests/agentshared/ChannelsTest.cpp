// The channel numbers of a job, counted in one file in the shared temporary
// directory: both agents count alike, and in the same file.
#include <signal.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cstdint>
#include <fstream>
#include <functional>
#include <string>
#include <vector>

#include "agentshared/ChannelCounter.h"
#include "sim/CallNames.h"
#include "tests/agentshared/BothAgents.h"
#include "tests/agentshared/CounterDirsFixture.h"
#include "tests/support/ChildProcess.h"
#include "util/KyNamedSemaphore.h"

namespace {

// Number of child processes in the many-processes test; after sorting, each must have said a
// distinct number from 1 to 64.
const int c_channels = 64;
// Children of each agent kind in the mixed test: 24 older and 24 newer make 48, so the two calls
// that follow must give 49 and then 50.
const int c_channelsPerKind = 24;
// A user id that is not the test's own, for files of another owner.
const uid_t c_otherUid = 12345;

// Gives an agent of the kind the job whose channels it counts.
template <class Kind>
struct ChannelsOf;

// The newer agent takes the job's id from its context.
template <>
struct ChannelsOf<NewerAgent> {
    // Builds a context for the data phase of a backup, sets its job id, and hands it to the
    // agent's m_context through reset, which replaces any earlier context.
    static void ForJob(TestAgent& agent, EvEvent& event, long long jobId)
    {
        auto* context = new TestContext();
        ctxtest::DescribeJob(*context, event, C::eJmBackup | C::eJmDataPhase);
        context->SetJobId(jobId);
        agent.m_context.reset(context);
    }
};

// The older agent takes it from its own command-line members.
template <>
struct ChannelsOf<OlderAgent> {
    // The agent keeps only a pointer to the event, so the event must outlive every call that
    // counts channels.
    static void ForJob(TestLegacyAgent& agent, EvEvent& event, long long jobId)
    {
        agent.SetEvent(&event);
        agent.m_initArgs.jobId = jobId;
        agent.m_initArgs.fdId = 1;
    }
};

// A child that says the channel number `agent` takes, on a line of its own.
template <class Agent>
ChildProcess::Body SaysItsNumber(Agent& agent)
{
    // The agent is captured by reference, so it must outlive every run of the body; the trailing
    // newline ends the child's line.
    return [&agent](ChildChannel& out) {
        out.Say(std::to_string(agent.GetIncrementalChannelNumber()) + "\n");
        return 0;
    };
}

// The numbers the children said, sorted; a child that failed says 0, which no
// channel takes.
std::vector<int> NumbersSaid(const std::vector<ChildProcess::Body>& bodies)
{
    std::vector<int> numbers;
    for (const ChildResult& result : RunInChildren(bodies)) {
        EXPECT_TRUE(result.Succeeded());
        // std::stoi skips the trailing newline, so an output of "5\n" gives 5; a failed child adds
        // 0, which sorts first and breaks the check at position 0.
        numbers.push_back(result.Succeeded() ? std::stoi(result.output) : 0);
    }
    // Children finish in any order; once sorted, unique consecutive numbers line up as 1, 2, 3 and
    // so on, position by position.
    std::sort(numbers.begin(), numbers.end());
    return numbers;
}

template <class Kind>
class ChannelsTest : public CounterDirsFixture<BothAgentsFixture<Kind>> {
protected:
    using Agent = typename Kind::Agent;

    void SetUp() override
    {
        // The base fixture is set up first; only then is ctxtest::c_jobId given to this->agent.
        CounterDirsFixture<BothAgentsFixture<Kind>>::SetUp();
        ChannelsOf<Kind>::ForJob(this->agent, this->event, ctxtest::c_jobId);
    }
    std::string CounterPath()
    {
        char path[1024];
        EXPECT_EQ(this->agent.GetChannelParamFileName(path, sizeof path), 0);
        return path;
    }
    // The temporary stream is closed at the end of the statement, so the bytes are on disk before
    // the agent reads them.
    void WriteCounter(const std::string& bytes) { std::ofstream(CounterPath(), std::ios::binary) << bytes; }
    int32_t ReadCounter()
    {
        // A missing file leaves the -1; the four bytes are read in host byte order, the same order
        // in which cases write them.
        int32_t value = -1;
        std::ifstream(CounterPath(), std::ios::binary).read(reinterpret_cast<char*>(&value), sizeof value);
        return value;
    }
};

TYPED_TEST_SUITE(ChannelsTest, BothAgents, AgentKindName);

TYPED_TEST(ChannelsTest, CounterFileNamesTheJobInTheTemporaryDirectory)
{
    // The name ends in the job id, which gives "1234" here.
    EXPECT_EQ(this->CounterPath(), this->TempDir() + "/temp/ky_channel_info1234");
    char tiny[8];
    // An 8-byte buffer cannot hold the path, so the agent reports -1.
    EXPECT_EQ(this->agent.GetChannelParamFileName(tiny, sizeof tiny), -1);
}

TYPED_TEST(ChannelsTest, NumbersCountUpAndStartAgainAfterRemoval)
{
    EXPECT_EQ(this->agent.GetIncrementalChannelNumber(), 1);
    EXPECT_EQ(this->ReadCounter(), 1);
    EXPECT_EQ(this->agent.GetIncrementalChannelNumber(), 2);
    // Removing twice gives 0 both times: a counter file that is already gone is not an error.
    EXPECT_EQ(this->agent.DeleteChannelParamFile(), 0);
    EXPECT_EQ(this->agent.DeleteChannelParamFile(), 0);
    EXPECT_EQ(this->agent.GetIncrementalChannelNumber(), 1);
}

TYPED_TEST(ChannelsTest, ShortFileCountsAsNew)
{
    // Lengths 0 to 3 all fall short of a 4-byte count; each is taken as no count, so numbering
    // starts again at 1.
    for (const std::string bytes : {"", "\x01", "\x01\x02", "\x01\x02\x03"}) {
        SCOPED_TRACE(bytes.size());
        this->WriteCounter(bytes);
        EXPECT_EQ(this->agent.GetIncrementalChannelNumber(), 1);
    }
}

// The largest count a file can hold has no next number: it counts as none,
// as does a negative one; the count below it still goes up by one.
TYPED_TEST(ChannelsTest, CountsAtTheLimitsOfTheFile)
{
    const struct {
        int32_t stored;
        int32_t next;
    } cases[] = {
        {INT32_MAX - 1, INT32_MAX}, {INT32_MAX, 1}, {INT32_MIN, 1}, {-1, 1}, {0, 1},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.stored);
        this->WriteCounter(std::string(reinterpret_cast<const char*>(&c.stored), sizeof c.stored));
        EXPECT_EQ(this->agent.GetIncrementalChannelNumber(), c.next);
        // The restarted or incremented value must also be what the file now holds.
        EXPECT_EQ(this->ReadCounter(), c.next);
    }
}

TYPED_TEST(ChannelsTest, JobsCountApart)
{
    typename TypeParam::Agent other;
    // The second agent has job id c_jobId + 1 and so a file of its own: it starts at 1, and the
    // first agent's count is left to go on to 2.
    ChannelsOf<TypeParam>::ForJob(other, this->event, ctxtest::c_jobId + 1);
    EXPECT_EQ(this->agent.GetIncrementalChannelNumber(), 1);
    EXPECT_EQ(other.GetIncrementalChannelNumber(), 1);
    EXPECT_EQ(this->agent.GetIncrementalChannelNumber(), 2);
}

TYPED_TEST(ChannelsTest, LinkInPlaceOfTheFileIsNotFollowed)
{
    const std::string target = this->TempDir() + "/victim";
    std::ofstream(target) << "keep";
    ASSERT_EQ(::symlink(target.c_str(), this->CounterPath().c_str()), 0);
    // The link sits under the counter's name; the number is still 1, and the link's target keeps
    // its text.
    EXPECT_EQ(this->agent.GetIncrementalChannelNumber(), 1);
    std::string content;
    std::getline(std::ifstream(target), content);
    EXPECT_EQ(content, "keep");
}

// The temporary directory is shared: a counter another user could have set
// is neither counted on nor changed, and only the job's own file is removed.
TYPED_TEST(ChannelsTest, ACounterOthersCouldHaveSetIsRefused)
{
    const std::string planted("\x29\0\0\0", 4);  // 41
    const std::string victim = this->TempDir() + "/victim";
    const struct {
        const char* what;
        std::function<void()> plant;
        bool removable;
    } cases[] = {
        {"another user's file",
         [&] {
             this->WriteCounter(planted);
             ASSERT_EQ(::chown(this->CounterPath().c_str(), c_otherUid, static_cast<gid_t>(-1)), 0);
         },
         false},
        {"a file the group may write",
         [&] {
             this->WriteCounter(planted);
             ASSERT_EQ(::chmod(this->CounterPath().c_str(), 0620), 0);
         },
         true},
        {"a second name of another file",
         [&] {
             std::ofstream(victim, std::ios::binary) << planted;
             ASSERT_EQ(::link(victim.c_str(), this->CounterPath().c_str()), 0);
         },
         true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        ::unlink(this->CounterPath().c_str());
        ::unlink(victim.c_str());
        c.plant();
        // Each case gives 1 while the planted file still holds 41, so the agent neither trusted
        // nor rewrote it.
        EXPECT_EQ(this->agent.GetIncrementalChannelNumber(), 1);
        EXPECT_EQ(this->ReadCounter(), 41);
        EXPECT_EQ(this->agent.DeleteChannelParamFile(), 0);
        // Only the file with another owner is expected to still exist after the removal.
        EXPECT_EQ(::access(this->CounterPath().c_str(), F_OK) == 0, !c.removable);
    }
    EXPECT_TRUE(this->Sim().HasLog("Failed to read from  channel parameter file"));
}

TYPED_TEST(ChannelsTest, SemaphoreFailureGivesOneAndLeavesTheFile)
{
    this->WriteCounter(std::string("\x05\0\0\0", 4));
    // With the lock failing, the agent gives 1 and leaves the stored 5 as it was.
    this->Sim().Fail(call::KyNamedSemaphore::lock);
    EXPECT_EQ(this->agent.GetIncrementalChannelNumber(), 1);
    EXPECT_EQ(this->ReadCounter(), 5);
}

TYPED_TEST(ChannelsTest, ManyProcessesGetUniqueConsecutiveNumbers)
{
    const std::vector<int> numbers =
        NumbersSaid(std::vector<ChildProcess::Body>(c_channels, SaysItsNumber(this->agent)));
    for (int i = 0; i < c_channels; ++i)
        EXPECT_EQ(numbers[i], i + 1);
    EXPECT_EQ(this->ReadCounter(), c_channels);
}

TYPED_TEST(ChannelsTest, KilledHolderFreesTheLock)
{
    ChildProcess holder([](ChildChannel& out) {
        // The holder takes the same named semaphore that the counter uses, then waits until it is
        // killed.
        KyNamedSemaphore semaphore(ChannelCounter::c_semaphoreName);
        if (!semaphore.lock())
            return 1;
        out.Say("held\n");
        ::pause();
        return 0;
    });
    // The kill comes only after the holder has said it holds the lock.
    ASSERT_TRUE(holder.WaitFor("held"));
    holder.Kill(SIGKILL);
    holder.Wait();
    const ChildResult next = RunInChild([this](ChildChannel& out) {
        out.Say(std::to_string(this->agent.GetIncrementalChannelNumber()));
        return 0;
    });
    ASSERT_TRUE(next.Succeeded());
    // The child sends no newline, so its output is compared as exactly "1".
    EXPECT_EQ(next.output, "1");
}

using MixedChannelsTest = CounterDirsFixture<AgentFixture>;

TEST_F(MixedChannelsTest, OlderAndNewerAgentsOfOneJobCountInOneFile)
{
    TestAgent newer;
    // Both agents get the same job id, so they count in the same file.
    ChannelsOf<NewerAgent>::ForJob(newer, event, c_jobId);
    TestLegacyAgent older;
    ChannelsOf<OlderAgent>::ForJob(older, event, c_jobId);

    std::vector<ChildProcess::Body> bodies;
    // The older and newer agents' bodies alternate, so their children compete for the file
    // throughout.
    for (int i = 0; i < c_channelsPerKind; ++i) {
        bodies.push_back(SaysItsNumber(older));
        bodies.push_back(SaysItsNumber(newer));
    }
    const std::vector<int> numbers = NumbersSaid(bodies);
    for (size_t i = 0; i < numbers.size(); ++i)
        EXPECT_EQ(numbers[i], static_cast<int>(i) + 1);
    // The 48 children used 1 to 48; the newer agent's call comes next and gets 49, and the older
    // one then gets 50.
    EXPECT_EQ(newer.GetIncrementalChannelNumber(), 2 * c_channelsPerKind + 1);
    EXPECT_EQ(older.GetIncrementalChannelNumber(), 2 * c_channelsPerKind + 2);
}

}  // namespace
