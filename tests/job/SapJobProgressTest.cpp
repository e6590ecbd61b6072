#include <atomic>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <functional>
#include <map>
#include <sstream>
#include <stdexcept>
#include <string>
#include <thread>
#include <vector>

#include <sys/stat.h>
#include <unistd.h>

#include "event/EvEvent.h"
#include "host/files/PathWalk.h"
#include "job/SapJobProgress.h"
#include "jobmgr/KYBkpJobClient.h"
#include "jobmgr/KYRstJobClient.h"
#include "tests/support/ChildProcess.h"
#include "tests/support/SimFixture.h"
#include "tests/support/WaitUntil.h"
#include "util/KyTime.h"
#include "util/standin/KyVirtualClock.h"

namespace {

const char* const c_systemTempSetting = "ORA_SYSTEM_TEMP_DIR";
const char* const c_cumulativeFile = "cumulative_expected_phase_end";
const char* const c_countFile = "progress_count_per_file";
const char* const c_utilFile = "util_file";
const int64_t c_sapJobId = 4711;
const int64_t c_dataFiles = 200;
const mode_t c_ownerOnly = 0600;
// A user id that is not the test's own, for files of another owner.
const uid_t c_otherUid = 12345;

// A job client whose progress report throws, as a failing platform call may.
class ThrowingJobClient : public KYBkpJobClient {
public:
    bool updateJobProgress(int32_t) override { throw std::runtime_error("job manager gone"); }
};

}  // namespace

class SapJobProgressTest : public SimFixture {
protected:
    void SetUp() override
    {
        SimFixture::SetUp();
        KyVirtualClock::Enable();
        m_systemTemp = TempDir() + "/systmp";
        ASSERT_EQ(mkdir(m_systemTemp.c_str(), 0700), 0);
        setenv(c_systemTempSetting, m_systemTemp.c_str(), 1);
    }
    void TearDown() override
    {
        unsetenv(c_systemTempSetting);
        SimFixture::TearDown();
    }

    SapJobProgress Make(bool restore, const std::string& iface, KYJobClient* client, int64_t control = 1,
                        int64_t config = 1, int64_t log = 1)
    {
        return SapJobProgress(restore, true, TempDir(), c_sapJobId, iface, c_dataFiles, control, config, log, &m_event,
                              client);
    }

    std::string File(const std::string& name) const
    {
        std::ifstream in(TempDir() + "/" + name);
        std::stringstream text;
        text << in.rdbuf();
        return text.str();
    }
    void Put(const std::string& name, const std::string& text) const { std::ofstream(TempDir() + "/" + name) << text; }
    bool Exists(const std::string& name) const { return std::ifstream(TempDir() + "/" + name).good(); }

    std::vector<std::string> Reports(const sim::CallName& call = sim::call::KYJobClient::updateJobProgress) const
    {
        std::vector<std::string> out;
        for (const auto& c : sim::Simulation::Get().CallsTo(call))
            out.push_back(c.args.at(0));
        return out;
    }

    EvEvent m_event;
    std::string m_systemTemp;
};

TEST_F(SapJobProgressTest, BackupDataPhaseReportsItsShareAndCompletes)
{
    KYBkpJobClient client;
    SapJobProgress progress = Make(false, c_utilFile, &client);
    progress.StartPhase("data", 200);
    EXPECT_EQ(File(c_cumulativeFile), "200");
    EXPECT_TRUE(Reports().empty());  // nothing finished yet

    for (int i = 0; i < 100; ++i)
        progress.UpdatePhase("data", i + 1, 0, 0, 0);
    EXPECT_EQ(File(c_countFile), "100");
    const auto reports = Reports();
    ASSERT_EQ(reports.size(), 100u);
    EXPECT_EQ(reports.front(), "0");  // 1/200*100 of 90 is 0.45, cut to 0
    EXPECT_EQ(reports.back(), "45");

    Sim().Reset();
    const int64_t sleptBefore = KyVirtualClock::SleptMs();
    progress.CompletePhase("data");
    EXPECT_EQ(File("data.percent"), "90");
    EXPECT_EQ(Reports(), std::vector<std::string>{"90"});
    EXPECT_EQ(KyVirtualClock::SleptMs() - sleptBefore, 3000);

    // The log phase that follows starts from the finished 90 and never reports
    // less or more than it while its files come.
    Sim().Reset();
    progress.StartPhase("log", 10);
    EXPECT_EQ(Reports(), std::vector<std::string>{"90"});
    EXPECT_EQ(File(c_cumulativeFile), "210");
    EXPECT_DOUBLE_EQ(progress.PercentCompleted(), 90.0);
    Sim().Reset();
    for (int i = 0; i < 10; ++i)
        progress.UpdatePhase("log", 200, 0, 0, i + 1);
    EXPECT_TRUE(Reports().empty());
    EXPECT_EQ(File(c_countFile), "110");
}

TEST_F(SapJobProgressTest, PhaseSharesByInterfaceAndJob)
{
    struct Case {
        bool restore;
        const char* iface;
        const char* phase;
        int64_t constructedCount;  // control, config and log counts given at construction
        int64_t callCount;         // the phase's count given to the call
        double share;
    } cases[] = {
        {false, "util_file", "data", 1, 1, 90},   {false, "util_vol", "control", 1, 1, 10},
        {false, "rman_util", "config", 0, 0, 10}, {false, "util_file", "log", 1, 1, 90},
        {false, "util_file", "redo", 1, 1, 0},    {true, "util_file", "data", 0, 0, 70},
        {true, "util_file", "control", 1, 1, 10}, {true, "util_file", "control", 0, 1, 0},
        {true, "util_vol", "config", 1, 0, 0},    {true, "rman_util", "log", 2, 3, 10},
        {true, "backint", "data", 1, 1, 0},       {false, "", "data", 1, 1, 0},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string(c.iface) + " " + c.phase + (c.restore ? " restore" : " backup"));
        SapJobProgress progress =
            Make(c.restore, c.iface, nullptr, c.constructedCount, c.constructedCount, c.constructedCount);
        const int64_t n = c.callCount;
        EXPECT_DOUBLE_EQ(progress.GetIncrementValueForCurrentPhase(c.phase, n, n, n, n), c.share);
    }
    EXPECT_TRUE(
        Sim().HasLog("WARNING: STRATEGY NOT DECIDED FOR SETTING THE PERCENTAGE IN GUI. interface is: [backint]"));
}

TEST_F(SapJobProgressTest, RestoreReportsThroughTheRestoreClient)
{
    KYRstJobClient client;
    SapJobProgress progress = Make(true, c_utilFile, &client, /*control*/ 0);
    progress.StartPhase("data", 10);
    EXPECT_TRUE(Sim().CallsTo(sim::call::KYRstJobClient::setPercentage).empty());  // restores report nothing at start
    for (int i = 0; i < 5; ++i)
        progress.UpdatePhase("data", i + 1, 0, 0, 0);
    EXPECT_EQ(Reports(sim::call::KYRstJobClient::setPercentage),
              (std::vector<std::string>{"7", "14", "21", "28", "35"}));
    EXPECT_EQ(Sim().CallsTo(sim::call::KYRstJobClient::updateInfo).size(), 5u);

    Sim().Reset();
    progress.CompletePhase("data");
    EXPECT_EQ(File("data.percent"), "70");
    EXPECT_EQ(Reports(sim::call::KYRstJobClient::setPercentage), std::vector<std::string>{"70"});

    // No control files were expected: the phase has no share, its file stays empty.
    Sim().Reset();
    progress.CompletePhase("control");
    EXPECT_TRUE(Exists("control.percent"));
    EXPECT_EQ(File("control.percent"), "");
    EXPECT_EQ(Reports(sim::call::KYRstJobClient::setPercentage), std::vector<std::string>{"70"});

    // A refused percentage is not followed by an update.
    Sim().Reset();
    Sim().Fail(sim::call::KYRstJobClient::setPercentage);
    progress.CompletePhase("config");
    EXPECT_TRUE(Sim().CallsTo(sim::call::KYRstJobClient::updateInfo).empty());
}

TEST_F(SapJobProgressTest, NothingIsReportedWithoutAClientOrAKnownInterface)
{
    {
        SapJobProgress progress = Make(false, c_utilFile, nullptr);
        progress.StartPhase("data", 4);
        progress.UpdatePhase("data", 1, 0, 0, 0);
        progress.UpdatePhase("data", 2, 0, 0, 0);
        EXPECT_EQ(File(c_countFile), "2");
        progress.CompletePhase("data");
        EXPECT_EQ(File("data.percent"), "");  // without a client the share is not kept
    }
    KYBkpJobClient client;
    SapJobProgress progress = Make(false, "backint", &client);
    progress.StartPhase("control", 2);
    progress.UpdatePhase("control", 0, 1, 0, 0);
    progress.CompletePhase("control");
    EXPECT_TRUE(Reports().empty());
}

// Updates of a backup over util_file at the edges of what it may report: more
// than what is finished, at most the phase's end, above 0 and below 100.
TEST_F(SapJobProgressTest, UpdatesReportOnlyWithinTheirPhase)
{
    struct Case {
        const char* name;
        std::map<std::string, std::string> files;  // as earlier phases and channels left them
        bool start;                                // this process started the phase
        const char* phase;
        uint64_t expected;
        bool client;
        const char* iface;
        std::vector<std::string> reports;
    } cases[] = {
        // clang-format off
        // 10 finished, data brings it to 100: the 10th of 100 files makes 10.
        {"no more than what is finished", {{"control.percent", "10"}, {c_countFile, "9"}},                           true,  "data", 100, true,  c_utilFile, {}},
        {"one file more",                 {{"control.percent", "10"}, {c_countFile, "10"}},                          true,  "data", 100, true,  c_utilFile, {"11"}},
        {"the last file makes 100",       {{"control.percent", "10"}, {c_countFile, "99"}},                          true,  "data", 100, true,  c_utilFile, {}},
        {"exactly the phase's end",       {{c_countFile, "99"}},                                                     true,  "data", 100, true,  c_utilFile, {"90"}},
        // 90 finished: the log phase's 90 would pass 100, so its end stays 90.
        {"beyond the phase's end",        {{"data.percent", "90"}, {c_cumulativeFile, "200"}, {c_countFile, "230"}}, true,  "log",  10,  true,  c_utilFile, {}},
        {"phase not started here",        {{c_countFile, "50"}},                                                     false, "data", 100, true,  c_utilFile, {}},
        {"no job client",                 {{c_countFile, "50"}},                                                     true,  "data", 100, false, c_utilFile, {}},
        {"no share for the interface",    {{c_countFile, "50"}},                                                     true,  "data", 100, true,  "backint",  {}},
        // clang-format on
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        Sim().Reset();
        for (const char* file :
             {"data.percent", "control.percent", "log.percent", "config.percent", c_cumulativeFile, c_countFile})
            std::remove((TempDir() + "/" + file).c_str());
        for (const auto& file : c.files)
            Put(file.first, file.second);
        KYBkpJobClient client;
        SapJobProgress progress = Make(false, c.iface, c.client ? &client : nullptr);
        if (c.start)
            progress.StartPhase(c.phase, c.expected);
        Sim().Reset();
        progress.UpdatePhase(c.phase, 1, 0, 0, 1);
        EXPECT_EQ(Reports(), c.reports);
    }
}

TEST_F(SapJobProgressTest, PercentFilesOfEarlierProcessesCount)
{
    // Written by the processes of earlier phases of the same job.
    Put("data.percent", "90");
    Put("control.percent", "garbage");
    KYBkpJobClient client;
    SapJobProgress progress = Make(false, c_utilFile, &client);
    EXPECT_DOUBLE_EQ(progress.PercentCompleted(), 90.0);
    progress.CompletePhase("control");
    // 90 + 10 makes 100, which a finished phase may report.
    EXPECT_EQ(Reports(), std::vector<std::string>{"100"});
    progress.CompletePhase("log");
    // 100 + 90 is over 100: the larger of the two counts.
    EXPECT_EQ(Reports(), (std::vector<std::string>{"100", "100"}));
}

// A path that would not fit its 1023 characters is never cut to another
// file's name: the file at the cut name is neither counted nor written.
TEST_F(SapJobProgressTest, PathsThatDoNotFitAreNotCut)
{
    const size_t pathLimit = 1023;
    const std::string leaf = "/data.percent";
    // Nested folders until the percent file's path is one character too long.
    const size_t length = pathLimit + 1 - leaf.size();
    std::string directory = TempDir();
    while (directory.size() < length) {
        const size_t room = length - directory.size();
        directory += "/" + std::string(room > 202 ? 100 : room - 1, 'd');
        ASSERT_EQ(mkdir(directory.c_str(), 0700), 0) << directory;
    }
    ASSERT_EQ(directory.size() + leaf.size(), pathLimit + 1);
    const std::string cut = (directory + leaf).substr(0, pathLimit);
    std::ofstream(cut) << "90";
    ASSERT_EQ(chmod(cut.c_str(), c_ownerOnly), 0);

    KYBkpJobClient client;
    SapJobProgress progress(false, true, directory, c_sapJobId, c_utilFile, c_dataFiles, 1, 1, 1, &m_event, &client);
    EXPECT_DOUBLE_EQ(progress.PercentCompleted(), 0.0);
    progress.CompletePhase("data");
    std::ifstream in(cut);
    std::string text;
    in >> text;
    EXPECT_EQ(text, "90");
}

// What a percent file holds counts only as a share of 0 to 100; the finished
// phases together count at most as the whole job.
TEST_F(SapJobProgressTest, SharesOutsideTheWholeJobAreNotTaken)
{
    struct Case {
        std::string text;
        double taken;
    } cases[] = {
        {"90", 90},   {"  45.5 and more", 45.5},
        {"0", 0},     {"100", 100},
        {"150", 0},   {"-5", 0},
        {"nan", 0},   {"inf", 0},
        {"1e308", 0}, {"", 0},
        {"x9", 0},    {std::string(1000, '9'), 0},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.text.substr(0, 20));
        Sim().Reset();
        Put("data.percent", c.text);
        SapJobProgress progress = Make(false, c_utilFile, nullptr);
        EXPECT_DOUBLE_EQ(progress.PercentCompleted(), c.taken);
    }
    EXPECT_TRUE(Sim().HasLog("holds no share of 0 to 100; it counts as 0"));

    // Data, control and log done make 190 by their files: the job is done, no more.
    Sim().Reset();
    Put("data.percent", "90");
    Put("control.percent", "10");
    Put("log.percent", "90");
    KYBkpJobClient client;
    SapJobProgress progress = Make(false, c_utilFile, &client);
    EXPECT_DOUBLE_EQ(progress.PercentCompleted(), 100.0);
    EXPECT_EQ(progress.ReadPercentValueForCompletedPhases(), 100);
    progress.StartPhase("config", 1);
    progress.CompletePhase("config");
    EXPECT_EQ(Reports(), (std::vector<std::string>{"100", "100"}));
}

TEST_F(SapJobProgressTest, ExceptionsOfStartAndUpdateReachTheCaller)
{
    Put("data.percent", "90");
    ThrowingJobClient client;
    SapJobProgress progress = Make(false, c_utilFile, &client);
    EXPECT_THROW(progress.StartPhase("log", 10), std::runtime_error);
    EXPECT_TRUE(Sim().HasLog("Exception"));
    EXPECT_EQ(File(c_cumulativeFile), "10");  // written before the report

    // Completion drops the exception and still pauses.
    Sim().Reset();
    const int64_t sleptBefore = KyVirtualClock::SleptMs();
    EXPECT_NO_THROW(progress.CompletePhase("log"));
    EXPECT_TRUE(Sim().HasLog("Exception"));
    EXPECT_EQ(KyVirtualClock::SleptMs() - sleptBefore, 3000);

    // An update that reports passes the exception on as well.
    std::remove((TempDir() + "/data.percent").c_str());
    std::remove((TempDir() + "/log.percent").c_str());
    SapJobProgress fresh = Make(false, c_utilFile, &client);
    EXPECT_NO_THROW(fresh.StartPhase("data", 10));  // nothing finished, nothing reported
    Sim().Reset();
    EXPECT_THROW(fresh.UpdatePhase("data", 1, 0, 0, 0), std::runtime_error);
    EXPECT_TRUE(Sim().HasLog("Exception"));
}

TEST_F(SapJobProgressTest, UnwritableDirectoryIsLoggedAndTheCountStillKept)
{
    KYBkpJobClient client;
    SapJobProgress progress(false, true, TempDir() + "/missing", 9, c_utilFile, 1, 1, 1, 1, &m_event, &client);
    progress.StartPhase("data", 5);
    EXPECT_EQ(progress.CumulativeCount(), 5u);
    EXPECT_TRUE(Sim().HasLog("[9] failed to open file [" + TempDir() + "/missing/cumulative_expected_phase_end]"));
    EXPECT_EQ(progress.IncrementProgressCountTillNow(1), 1u);
    progress.CompletePhase("data");
    EXPECT_TRUE(Sim().HasLog("failed to open file [" + TempDir() +
                             "/missing/data.percent] to signify [data] phase completion"));
}

// The files are the job's: written for the owner only, each replaced whole,
// and a link planted under a file's name is neither read nor written through.
TEST_F(SapJobProgressTest, FilesAreOwnerOnlyAndNeverReachedThroughALink)
{
    const std::string victim = TempDir() + "/victim";
    std::ofstream(victim) << "7";
    ASSERT_EQ(symlink(victim.c_str(), (TempDir() + "/" + c_countFile).c_str()), 0);
    ASSERT_EQ(symlink(victim.c_str(), (TempDir() + "/data.percent").c_str()), 0);
    ASSERT_EQ(mkfifo((TempDir() + "/log.percent").c_str(), 0600), 0);    // no reader may hang on it
    ASSERT_EQ(mkfifo((TempDir() + "/progress.lock").c_str(), 0600), 0);  // nor the lock
    KYBkpJobClient client;
    SapJobProgress progress = Make(false, c_utilFile, &client);
    EXPECT_DOUBLE_EQ(progress.PercentCompleted(), 0.0);
    progress.StartPhase("data", 10);
    progress.UpdatePhase("data", 1, 0, 0, 0);
    progress.CompletePhase("data");

    std::ifstream in(victim);
    std::string victimText;
    in >> victimText;
    EXPECT_EQ(victimText, "7");
    EXPECT_EQ(File(c_countFile), "1");  // the link counted as no number
    for (const char* name : {c_cumulativeFile, c_countFile, "data.percent"}) {
        SCOPED_TRACE(name);
        struct stat st {};
        ASSERT_EQ(lstat((TempDir() + "/" + name).c_str(), &st), 0);
        EXPECT_TRUE(S_ISREG(st.st_mode));
        EXPECT_EQ(st.st_mode & 0777, c_ownerOnly);
    }
}

// A share another user could have set, or one under a second name of some
// other file, counts as no share.
TEST_F(SapJobProgressTest, SharesOthersCouldHaveSetCountAsNone)
{
    const std::string share = TempDir() + "/data.percent";
    const std::string elsewhere = TempDir() + "/elsewhere";
    const struct {
        const char* what;
        std::function<void()> plant;
    } cases[] = {
        {"another user's file",
         [&] {
             Put("data.percent", "90");
             ASSERT_EQ(chown(share.c_str(), c_otherUid, static_cast<gid_t>(-1)), 0);
         }},
        {"a file the group may write",
         [&] {
             Put("data.percent", "90");
             ASSERT_EQ(chmod(share.c_str(), 0620), 0);
         }},
        {"a second name of another file",
         [&] {
             std::ofstream(elsewhere) << "90";
             ASSERT_EQ(link(elsewhere.c_str(), share.c_str()), 0);
         }},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        std::remove(share.c_str());
        std::remove(elsewhere.c_str());
        c.plant();
        SapJobProgress progress = Make(false, c_utilFile, nullptr);
        EXPECT_DOUBLE_EQ(progress.PercentCompleted(), 0.0);
    }
    std::remove(share.c_str());
    Put("data.percent", "90");
    EXPECT_DOUBLE_EQ(Make(false, c_utilFile, nullptr).PercentCompleted(), 90.0);
}

// Channels of one job count their files in one count, each in its own process.
TEST_F(SapJobProgressTest, ChannelsCountTheirFilesWithoutLosingAny)
{
    const int channels = 4;
    const int filesEach = 150;
    std::vector<ChildProcess::Body> bodies(channels, [&](ChildChannel&) {
        sim::Simulation::Get().Reset();
        SapJobProgress progress = Make(false, c_utilFile, nullptr);
        progress.StartPhase("data", filesEach);
        for (int i = 0; i < filesEach; ++i)
            progress.UpdatePhase("data", i + 1, 0, 0, 0);
        return 0;
    });
    for (const ChildResult& result : RunInChildren(bodies))
        EXPECT_TRUE(result.Succeeded()) << result.output;
    EXPECT_EQ(File(c_countFile), std::to_string(channels * filesEach));
    EXPECT_EQ(File(c_cumulativeFile), std::to_string(channels * filesEach));
}

// Another channel of the job finishes its phase while this one is in its own:
// this process goes on with the finished share it last read, counts the other
// channel's files with its own, and takes its share in at its phase's end.
TEST_F(SapJobProgressTest, AnotherProcessCompletesAPhaseInBetween)
{
    KYBkpJobClient client;
    SapJobProgress progress = Make(false, c_utilFile, &client);
    progress.StartPhase("data", 200);
    const ChildResult other = RunInChild([&](ChildChannel&) {
        sim::Simulation::Get().Reset();
        KYBkpJobClient otherClient;
        SapJobProgress channel = Make(false, c_utilFile, &otherClient);
        channel.StartPhase("control", 2);
        channel.UpdatePhase("control", 0, 1, 0, 0);
        channel.UpdatePhase("control", 0, 2, 0, 0);
        channel.CompletePhase("control");
        return 0;
    });
    EXPECT_TRUE(other.Succeeded()) << other.output;
    EXPECT_EQ(File("control.percent"), "10");
    EXPECT_EQ(File(c_cumulativeFile), "202");

    for (int i = 0; i < 98; ++i)
        progress.UpdatePhase("data", i + 1, 0, 0, 0);
    EXPECT_EQ(File(c_countFile), "100");
    EXPECT_DOUBLE_EQ(progress.PercentCompleted(), 0.0);
    EXPECT_EQ(progress.CumulativeCount(), 200u);
    EXPECT_EQ(Reports().back(), "45");  // 100 of 200 files, of the data phase's 90

    Sim().Reset();
    progress.CompletePhase("data");
    EXPECT_EQ(File("data.percent"), "90");
    EXPECT_EQ(Reports(), std::vector<std::string>{"100"});  // 10 from the other channel and 90
}

// The detailed lines are on only for a regular file of the agent's own user
// under the switch file's name.
TEST_F(SapJobProgressTest, DebugSwitchFollowsTheSwitchFile)
{
    const std::string switchFile = m_systemTemp + "/" + SapJobProgress::c_debugSwitchFileName;
    const std::string elsewhere = TempDir() + "/elsewhere";
    std::ofstream(elsewhere) << "";
    struct Case {
        const char* name;
        std::function<bool()> make;  // false when this system cannot make it
        bool on;
    } cases[] = {
        {"missing", [] { return true; }, false},
        {"regular file", [&] { return std::ofstream(switchFile).good(); }, true},
        {"link to a regular file", [&] { return symlink(elsewhere.c_str(), switchFile.c_str()) == 0; }, false},
        {"directory", [&] { return mkdir(switchFile.c_str(), 0700) == 0; }, false},
        {"another user's file",
         [&] { return std::ofstream(switchFile).good() && chown(switchFile.c_str(), geteuid() + 1, -1) == 0; }, false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        std::remove(switchFile.c_str());
        if (!c.make())
            continue;
        SapJobProgress progress(false, true, TempDir(), 1, c_utilFile, 1, 1, 1, 1, &m_event, nullptr);
        EXPECT_EQ(SapJobProgress::DebugSwitch(), c.on);
    }
}

TEST_F(SapJobProgressTest, OnlyTheFirstInstanceCallCounts)
{
    const bool restore = false, jmRun = true;
    const int64_t jobId = 5, n = 1;
    const std::string first = TempDir() + "/first", second = TempDir() + "/second";
    SapJobProgress* a =
        SapJobProgress::GetInstance(restore, jmRun, first, jobId, c_utilFile, n, n, n, n, &m_event, nullptr);
    SapJobProgress* b =
        SapJobProgress::GetInstance(restore, jmRun, second, jobId, "util_vol", n, n, n, n, &m_event, nullptr);
    ASSERT_NE(a, nullptr);
    EXPECT_EQ(a, b);
    EXPECT_EQ(b->Directory(), first);
}

// Two first calls at once, both inside the making of a tracker, get the same
// one, and it is the one the process keeps: the second made is let go, not
// published over the first, which its caller already holds.
TEST_F(SapJobProgressTest, TwoFirstCallsAtOnceKeepOneTracker)
{
    Put("data.percent", "10");
    std::atomic<int> making{0};
    PathWalk::SetBetweenLookAndOpen([&](int, const std::string&, int) {
        ++making;
        PollUntil([&] { return making.load() >= 2; }, c_testWaitLimit);
    });
    SapJobProgress* got[2] = {nullptr, nullptr};
    auto first = [&](int i) {
        got[i] = SapJobProgress::GetInstance(false, true, TempDir(), 10 + i, c_utilFile, 1, 1, 1, 1, &m_event, nullptr);
    };
    std::thread one(first, 0), two(first, 1);
    WaitUntil([&] { return making.load() >= 2; }, c_testWaitLimit, "both trackers to be in the making");
    one.join();
    two.join();
    PathWalk::SetBetweenLookAndOpen(nullptr);
    ASSERT_NE(got[0], nullptr);
    EXPECT_EQ(got[0], got[1]);
    const std::string other = TempDir() + "/other";
    EXPECT_EQ(SapJobProgress::GetInstance(false, true, other, 12, c_utilFile, 1, 1, 1, 1, &m_event, nullptr), got[0]);
    EXPECT_EQ(got[0]->PercentCompleted(), 10);
}

// The tracker reads its files as it is made: a child forked while another
// thread is still making it makes its own at its first call, rather than
// wait for a thread it does not have.
TEST_F(SapJobProgressTest, AChildForkedWhileTheTrackerIsMadeGetsOneAtItsFirstCall)
{
    Put("data.percent", "10");
    const pid_t parent = ::getpid();
    std::atomic<bool> making{false}, goOn{false};
    PathWalk::SetBetweenLookAndOpen([&](int, const std::string&, int) {
        if (::getpid() == parent && !making.exchange(true))
            PollUntil([&] { return goOn.load(); }, c_testWaitLimit);
    });
    std::thread maker(
        [this] { SapJobProgress::GetInstance(false, true, TempDir(), 7, c_utilFile, 1, 1, 1, 1, &m_event, nullptr); });
    WaitUntil([&] { return making.load(); }, c_testWaitLimit, "the tracker to be in the making");
    const ChildResult child = RunInChild(
        [this](ChildChannel& out) {
            const SapJobProgress* made =
                SapJobProgress::GetInstance(false, true, TempDir(), 8, c_utilFile, 1, 1, 1, 1, &m_event, nullptr);
            out.Say(made && made->PercentCompleted() == 10 ? "made" : "not made");
            return 0;
        },
        std::chrono::milliseconds(10000));
    goOn = true;
    maker.join();
    PathWalk::SetBetweenLookAndOpen(nullptr);
    EXPECT_FALSE(child.timedOut) << "the child waited for the thread that was making the tracker";
    EXPECT_EQ(child.output, "made");
    // The parent's tracker is the one its thread made.
    const std::string other = TempDir() + "/other";
    EXPECT_EQ(
        SapJobProgress::GetInstance(false, true, other, 9, c_utilFile, 1, 1, 1, 1, &m_event, nullptr)->Directory(),
        TempDir());
}
