#include <cstdio>
#include <fstream>
#include <sstream>
#include <stdexcept>
#include <string>
#include <vector>

#include "event/EvEvent.h"
#include "job/SapJobProgress.h"
#include "jobmgr/KYBkpJobClient.h"
#include "jobmgr/KYRstJobClient.h"
#include "support/SimFixture.h"
#include "util/KyTime.h"
#include "util/standin/KyVirtualClock.h"

namespace {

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
    }

    SapJobProgress Make(bool restore, const std::string& iface, KYJobClient* client, int64_t control = 1,
                        int64_t config = 1, int64_t log = 1)
    {
        const int64_t data = 200;
        const int64_t jobId = 4711;
        return SapJobProgress(restore, true, TempDir(), jobId, iface, data, control, config, log, &m_event, client,
                              TempDir() + "/no-debug-switch");
    }

    std::string File(const std::string& name) const
    {
        std::ifstream in(TempDir() + "/" + name);
        std::stringstream text;
        text << in.rdbuf();
        return text.str();
    }
    bool Exists(const std::string& name) const { return std::ifstream(TempDir() + "/" + name).good(); }

    std::vector<std::string> Reports(const sim::CallName& call = sim::call::KYJobClient::updateJobProgress) const
    {
        std::vector<std::string> out;
        for (const auto& c : sim::Simulation::Get().CallsTo(call))
            out.push_back(c.args.at(0));
        return out;
    }

    EvEvent m_event;
};

TEST_F(SapJobProgressTest, BackupDataPhaseReportsItsShareAndCompletes)
{
    KYBkpJobClient client;
    SapJobProgress progress = Make(false, "util_file", &client);
    progress.StartPhase("data", 200);
    EXPECT_EQ(File("cumulative_expected_phase_end"), "200");
    EXPECT_TRUE(Reports().empty());  // nothing finished yet

    for (int i = 0; i < 100; ++i)
        progress.UpdatePhase("data", i + 1, 0, 0, 0);
    EXPECT_EQ(File("progress_count_per_file"), "100");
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
    EXPECT_EQ(File("cumulative_expected_phase_end"), "210");
    EXPECT_DOUBLE_EQ(progress.PercentCompleted(), 90.0);
    Sim().Reset();
    for (int i = 0; i < 10; ++i)
        progress.UpdatePhase("log", 200, 0, 0, i + 1);
    EXPECT_TRUE(Reports().empty());
    EXPECT_EQ(File("progress_count_per_file"), "110");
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
        SapJobProgress progress = Make(c.restore, c.iface, nullptr, c.constructedCount, c.constructedCount,
                                       c.constructedCount);
        const int64_t n = c.callCount;
        EXPECT_DOUBLE_EQ(progress.GetIncrementValueForCurrentPhase(c.phase, n, n, n, n), c.share);
    }
    EXPECT_TRUE(Sim().HasLog("WARNING: STRATEGY NOT DECIDED FOR SETTING THE PERCENTAGE IN GUI. interface is: [backint]"));
}

TEST_F(SapJobProgressTest, RestoreReportsThroughTheRestoreClient)
{
    KYRstJobClient client;
    SapJobProgress progress = Make(true, "util_file", &client, /*control*/ 0);
    progress.StartPhase("data", 10);
    EXPECT_TRUE(Sim().CallsTo(sim::call::KYRstJobClient::setPercentage).empty());  // restores report nothing at start
    for (int i = 0; i < 5; ++i)
        progress.UpdatePhase("data", i + 1, 0, 0, 0);
    EXPECT_EQ(Reports(sim::call::KYRstJobClient::setPercentage), (std::vector<std::string>{"7", "14", "21", "28", "35"}));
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
        SapJobProgress progress = Make(false, "util_file", nullptr);
        progress.StartPhase("data", 4);
        progress.UpdatePhase("data", 1, 0, 0, 0);
        progress.UpdatePhase("data", 2, 0, 0, 0);
        EXPECT_EQ(File("progress_count_per_file"), "2");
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

TEST_F(SapJobProgressTest, PercentFilesOfEarlierProcessesCount)
{
    // Written by the processes of earlier phases of the same job.
    std::ofstream(TempDir() + "/data.percent") << "90";
    std::ofstream(TempDir() + "/control.percent") << "garbage";
    KYBkpJobClient client;
    SapJobProgress progress = Make(false, "util_file", &client);
    EXPECT_DOUBLE_EQ(progress.PercentCompleted(), 90.0);
    progress.CompletePhase("control");
    // 90 + 10 makes 100, which a finished phase may report.
    EXPECT_EQ(Reports(), std::vector<std::string>{"100"});
    progress.CompletePhase("log");
    // 100 + 90 is over 100: the larger of the two counts.
    EXPECT_EQ(Reports(), (std::vector<std::string>{"100", "100"}));
}

TEST_F(SapJobProgressTest, ExceptionsOfStartAndUpdateReachTheCaller)
{
    std::ofstream(TempDir() + "/data.percent") << "90";
    ThrowingJobClient client;
    SapJobProgress progress = Make(false, "util_file", &client);
    EXPECT_THROW(progress.StartPhase("log", 10), std::runtime_error);
    EXPECT_TRUE(Sim().HasLog("Exception"));
    EXPECT_EQ(File("cumulative_expected_phase_end"), "10");  // written before the report

    // Completion drops the exception and still pauses.
    Sim().Reset();
    const int64_t sleptBefore = KyVirtualClock::SleptMs();
    EXPECT_NO_THROW(progress.CompletePhase("log"));
    EXPECT_TRUE(Sim().HasLog("Exception"));
    EXPECT_EQ(KyVirtualClock::SleptMs() - sleptBefore, 3000);

    // An update that reports passes the exception on as well.
    std::remove((TempDir() + "/data.percent").c_str());
    std::remove((TempDir() + "/log.percent").c_str());
    SapJobProgress fresh = Make(false, "util_file", &client);
    EXPECT_NO_THROW(fresh.StartPhase("data", 10));  // nothing finished, nothing reported
    Sim().Reset();
    EXPECT_THROW(fresh.UpdatePhase("data", 1, 0, 0, 0), std::runtime_error);
    EXPECT_TRUE(Sim().HasLog("Exception"));
}

TEST_F(SapJobProgressTest, UnwritableDirectoryIsLoggedAndTheCountStillKept)
{
    KYBkpJobClient client;
    SapJobProgress progress(false, true, TempDir() + "/missing", 9, "util_file", 1, 1, 1, 1, &m_event, &client,
                            TempDir() + "/no-debug-switch");
    progress.StartPhase("data", 5);
    EXPECT_EQ(progress.CumulativeCount(), 5u);
    EXPECT_TRUE(Sim().HasLog("[9] failed to open file [" + TempDir() + "/missing/cumulative_expected_phase_end]"));
    EXPECT_EQ(progress.IncrementProgressCountTillNow(1), 1u);
    progress.CompletePhase("data");
    EXPECT_TRUE(Sim().HasLog("failed to open file [" + TempDir() + "/missing/data.percent] to signify [data] phase completion"));
}

TEST_F(SapJobProgressTest, DebugSwitchFollowsTheSwitchFile)
{
    const std::string switchFile = TempDir() + "/SapJobProgress.debug";
    SapJobProgress off(false, true, TempDir(), 1, "util_file", 1, 1, 1, 1, &m_event, nullptr, switchFile);
    EXPECT_FALSE(SapJobProgress::DebugSwitch());
    std::ofstream(switchFile) << "";
    SapJobProgress on(false, true, TempDir(), 1, "util_file", 1, 1, 1, 1, &m_event, nullptr, switchFile);
    EXPECT_TRUE(SapJobProgress::DebugSwitch());
}

TEST_F(SapJobProgressTest, OnlyTheFirstInstanceCallCounts)
{
    const bool restore = false, jmRun = true;
    const int64_t jobId = 5, n = 1;
    const std::string first = TempDir() + "/first", second = TempDir() + "/second";
    SapJobProgress* a = SapJobProgress::GetInstance(restore, jmRun, first, jobId, "util_file", n, n, n, n, &m_event,
                                                    nullptr);
    SapJobProgress* b = SapJobProgress::GetInstance(restore, jmRun, second, jobId, "util_vol", n, n, n, n, &m_event,
                                                    nullptr);
    ASSERT_NE(a, nullptr);
    EXPECT_EQ(a, b);
    EXPECT_EQ(b->Directory(), first);
}
