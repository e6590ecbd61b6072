/*
 * Tests the simulation's core recorder. `sim::Hit` records each call's name and string arguments.
 * It returns true, writing the fault's answer, only when an armed fault fires. `Fail` arms a fault
 * for every occurrence or for the nth one. `ClearFaults` and `Reset` disarm faults, and `Reset`
 * also drops the records and runs the registered hooks. A fault armed with `Fail` that never fires
 * is reported when the test ends, including from a forked child, while `FailIfReached` faults are
 * exempt. The tests also cover the bounded log, its dropped-record count and per-name counts, and
 * how scenario text is parsed into registered section loaders along with its error messages.
 */
#include <algorithm>
#include <atomic>
#include <chrono>
#include <gmock/gmock.h>
#include <gtest/gtest-spi.h>
#include <memory>
#include <thread>
#include <vector>

#include "sim/SimOraInfo.h"
#include "tests/support/ChildProcess.h"
#include "tests/support/SimFixture.h"
#include "util/KyNamedMutex.h"
#include "util/standin/StandinSettings.h"

using ::testing::ElementsAre;
using ::testing::Pair;

namespace {

// Calls of no particular meaning, to drive the recorder.
const sim::CallName& c_first = call::KYClient::lookup;
const sim::CallName& c_second = call::Instance::getInstanceName;
const sim::CallName& c_query = call::KYGlobalParam::getProperty;

}  // namespace

class SimulationTest : public SimFixture {};

TEST_F(SimulationTest, RecordsCallsInOrderWithArguments)
{
    // With no fault armed, `Hit` returns false and only records the call.
    EXPECT_FALSE(sim::Hit(c_first, {"1", "x"}));
    EXPECT_FALSE(sim::Hit(c_second));
    EXPECT_FALSE(sim::Hit(c_first, {"2"}));
    ASSERT_EQ(Sim().Calls().size(), 3u);
    // `ToString` renders the name followed by its arguments, comma-separated inside parentheses.
    EXPECT_EQ(Sim().Calls()[0].ToString(), "KYClient::lookup(1, x)");
    EXPECT_EQ(Sim().Count(c_first), 2u);
    EXPECT_THAT(CallNames(), ElementsAre("KYClient::lookup", "Instance::getInstanceName", "KYClient::lookup"));
    EXPECT_EQ(Sim().CallsTo(c_first)[1].args, std::vector<std::string>{"2"});
    EXPECT_EQ(Sim().CallsTo(c_first)[1].name, c_first);
}

TEST_F(SimulationTest, FaultHitsExactlyTheArmedOccurrence)
{
    // Arming occurrence 2 with answer 7 makes the first call return false, the second return true
    // and write 7, and the third return false again. Other call names are never affected.
    Sim().Fail(c_query, 2, 7);
    long long answer = 0;
    EXPECT_FALSE(sim::Hit(c_query, {}, &answer));
    EXPECT_TRUE(sim::Hit(c_query, {}, &answer));
    EXPECT_EQ(answer, 7);
    EXPECT_FALSE(sim::Hit(c_query, {}, &answer));
    EXPECT_FALSE(sim::Hit(c_first, {}, &answer));
}

TEST_F(SimulationTest, FaultOnEveryCallUntilCleared)
{
    // Arming without an occurrence or an answer fires on every call with the answer -1. A call
    // made with no answer pointer still reports the fault.
    Sim().Fail(c_query);
    long long answer = 0;
    EXPECT_TRUE(sim::Hit(c_query, {}, &answer));
    EXPECT_EQ(answer, -1);
    EXPECT_TRUE(sim::Hit(c_query));
    Sim().ClearFaults();
    EXPECT_FALSE(sim::Hit(c_query));
}

TEST_F(SimulationTest, ResetForgetsEverythingAndRunsModuleHooks)
{
    // Hooks outlive the test: the counter must too, or later resets write
    // into a dead stack frame.
    const auto resets = std::make_shared<int>(0);
    Sim().RegisterReset([resets] { ++*resets; });
    sim::Hit(c_first);
    Sim().Fail(c_first);
    // After `Reset` the fault armed above is gone, so the next `Hit` returns false.
    Sim().Reset();
    EXPECT_EQ(*resets, 1);
    EXPECT_TRUE(Sim().Calls().empty());
    EXPECT_FALSE(sim::Hit(c_first));
}

TEST_F(SimulationTest, AnArmedFaultThatNeverFiresFailsTheTest)
{
    // An `nth` of 0 means every occurrence. In "second occurrence, called once", the single call
    // never reaches occurrence 2, so the fault is reported. In "cleared unfired still counts",
    // `ClearFaults` does not excuse a fault that never fired.
    struct Case {
        const char* name;
        int nth;
        int calls;
        bool clearedBefore;  // disarmed by ClearFaults before teardown
        bool reported;
    };
    const Case cases[] = {
        {"every occurrence, never called", 0, 0, false, true},
        {"second occurrence, called once", 2, 1, false, true},
        {"second occurrence, called twice", 2, 2, false, false},
        {"cleared unfired still counts", 1, 0, true, true},
        {"cleared after firing", 1, 1, true, false},
    };
    for (const Case& c : cases) {
        // Each case starts from a reset so that faults and counts from the previous case do not
        // carry over.
        Sim().Reset();
        Sim().Fail(c_query, c.nth);
        for (int i = 0; i < c.calls; ++i)
            sim::Hit(c_query);
        if (c.clearedBefore)
            Sim().ClearFaults();
        const auto unfired = Sim().UnfiredFaults();
        ASSERT_EQ(unfired.size(), c.reported ? 1u : 0u) << c.name;
        if (c.reported) {
            EXPECT_NE(unfired[0].find("KYGlobalParam::getProperty"), std::string::npos) << c.name;
            // The failure that the end-of-test check would raise is captured here, so it is
            // asserted rather than failing this test.
            EXPECT_NONFATAL_FAILURE(SimFixture::ExpectArmedFaultsFired(), "armed fault never fired");
        }
    }
    // The closing reset leaves nothing armed by the table when the test ends.
    Sim().Reset();
}

TEST_F(SimulationTest, AFaultArmedIfReachedMayStayUnfired)
{
    Sim().FailIfReached(c_query);
    // A fault armed with `FailIfReached` is not listed as unfired, yet it still fires when
    // reached.
    EXPECT_TRUE(Sim().UnfiredFaults().empty());
    EXPECT_TRUE(sim::Hit(c_query));
}

TEST_F(SimulationTest, AFaultArmedHereThatFiresInAChildCountsAsFired)
{
    Sim().Fail(c_query);
    // The child's call fires the fault armed in the parent. The call is recorded only in the
    // child, but the fact that the fault fired is seen back in the parent.
    const ChildResult result = RunInChild([](ChildChannel&) { return sim::Hit(c_query) ? 0 : 1; });
    EXPECT_TRUE(result.Succeeded());
    EXPECT_EQ(Sim().Count(c_query), 0u);  // the call itself was the child's
    EXPECT_TRUE(Sim().UnfiredFaults().empty());
}

// A child forked while other threads are inside the simulation's locks (a
// recorded call, a named mutex, a told problem, a noted statement) gets each
// lock at its own first use: the fork waits for them and leaves them free.
TEST_F(SimulationTest, AChildForkedWhileOthersRecordMakesItsOwnCalls)
{
    if (c_forkBesideAllocatingThreadsCanHang)
        GTEST_SKIP() << c_forkBesideAllocatingThreadsSkip;
    const int forks = 40;
    const std::chrono::seconds childLimit(10);
    // Sends `ORA_LOCK_DIR` to the test's temporary directory before any named mutex is created.
    setenv("ORA_LOCK_DIR", (TempDir() + "/locks").c_str(), 1);
    std::atomic<bool> stop{false};
    std::vector<std::thread> busy;
    // Each busy thread loops through one kind of lock, so every fork is likely to land while one
    // of them is held.
    busy.emplace_back([&stop] {
        while (!stop)
            sim::Hit(c_first, {"busy"});
    });
    busy.emplace_back([&stop] {
        KyNamedMutex mutex("busy");
        // This loop also ends as soon as `lock(0)` returns false.
        while (!stop && mutex.lock(0))
            mutex.unlock();
    });
    busy.emplace_back([&stop] {
        while (!stop)
            StandinSettings::Tell("a problem told over and over");
    });
    busy.emplace_back([&stop] {
        while (!stop) {
            sim::OraInfo().NoteUnanswered(false, "select 1 from dual");
            sim::OraInfo().TakeUnanswered();
        }
    });
    // The loop stops at the first failure, so one broken fork does not produce forty reports or
    // forty waits.
    for (int i = 0; i < forks && !HasFailure(); ++i) {
        const ChildResult child = RunInChild(
            [](ChildChannel&) {
                KyNamedMutex mutex("child");
                // Both the lock and the unlock must succeed inside the child.
                const bool locked = mutex.lock(0) && mutex.unlock();
                StandinSettings::Tell("a problem of the child's");
                sim::OraInfo().NoteUnanswered(true, "child");
                // The child exits with 0 only if its call fires no fault and its mutex worked.
                return !sim::Hit(c_second) && locked ? 0 : 1;
            },
            childLimit);
        EXPECT_TRUE(child.Succeeded()) << "fork " << i << (child.timedOut ? ": the child hung" : "");
    }
    // The threads must be joined before their `std::thread` objects are destroyed, or the program
    // terminates.
    stop = true;
    for (std::thread& thread : busy)
        thread.join();
}

TEST_F(SimulationTest, AChildThatLeavesItsOwnFaultUnfiredFails)
{
    // The child arms a fault and exits without firing it. The child's own end-of-run check makes
    // its exit code nonzero and prints the message searched for below.
    const ChildResult result = RunInChild([](ChildChannel&) {
        sim::Simulation::Get().Fail(c_query);
        return 0;
    });
    EXPECT_TRUE(result.exited);
    EXPECT_NE(result.exitCode, 0);
    EXPECT_NE(result.output.find("armed fault never fired: KYGlobalParam::getProperty"), std::string::npos)
        << result.output;
}

TEST_F(SimulationTest, TheLogLimitDropsOldRecordsAndKeepsCounts)
{
    // Calls and log lines are bounded separately. The six calls through a limit of 3 keep
    // `lookup(3)`, `lookup(4)` and `getInstanceName`, and drop 3. The single log line is kept, and
    // the per-name count of 5 is unaffected.
    Sim().SetLogLimit(3);
    for (int i = 0; i < 5; ++i)
        sim::Hit(c_first, {std::to_string(i)});
    sim::Hit(c_second);
    Sim().Log({"Debug", 1, "tag", "line"});
    EXPECT_EQ(Sim().Count(c_first), 5u);
    EXPECT_THAT(CallNames(), ElementsAre("KYClient::lookup", "KYClient::lookup", "Instance::getInstanceName"));
    EXPECT_EQ(Sim().CallsTo(c_first).back().args, std::vector<std::string>{"4"});
    EXPECT_EQ(Sim().DroppedRecords(), 3u);
    EXPECT_TRUE(Sim().HasLog("line"));

    // A limit of 0 empties what is already kept and keeps nothing new. Counts go on rising:
    // `getInstanceName` reaches 2.
    Sim().SetLogLimit(0);
    sim::Hit(c_second);
    EXPECT_TRUE(Sim().Calls().empty());
    EXPECT_FALSE(Sim().HasLog("line"));
    EXPECT_EQ(Sim().Count(c_second), 2u);
    std::vector<std::pair<std::string, size_t>> counts;
    for (const auto& entry : Sim().CallCounts())
        counts.emplace_back(entry.first.str(), entry.second);
    // `CallCounts` yields its entries in name order.
    EXPECT_THAT(counts, ElementsAre(Pair("Instance::getInstanceName", 2u), Pair("KYClient::lookup", 5u)));
}

// A full log refills its oldest entry; a limit changed after that must still
// hand the entries out oldest first and drop the oldest.
TEST_F(SimulationTest, ALimitChangedAfterTheLogWrappedKeepsTheNewestInOrder)
{
    struct Case {
        const char* name;
        size_t newLimit;
        int moreLines;
        std::vector<std::string> kept;
        size_t dropped;
    };
    // Worked case "raised past what was kept": the limit of 3 keeps 2, 3 and 4 and drops 0 and 1.
    // Raising the limit to 4 and adding 5, 6 and 7 keeps 4 through 7, which makes 4 dropped in
    // total.
    const Case cases[] = {
        {"lowered", 2, 0, {"3", "4"}, 3},          {"lowered, then refilled", 2, 3, {"6", "7"}, 6},
        {"raised", 5, 1, {"2", "3", "4", "5"}, 2}, {"raised past what was kept", 4, 3, {"4", "5", "6", "7"}, 4},
        {"set again", 3, 2, {"4", "5", "6"}, 4},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Sim().Reset();
        Sim().SetLogLimit(3);
        int next = 0;
        const auto add = [&](int lines) {
            for (int i = 0; i < lines; ++i, ++next) {
                sim::Hit(c_first, {std::to_string(next)});
                // Each step adds one call and one log line, so the two kinds wrap in step and can
                // be compared against the same expected list.
                Sim().Log("Debug", 0, "tag", std::to_string(next));
            }
        };
        add(5);  // 0..4 through a limit of 3: the log has wrapped
        Sim().SetLogLimit(c.newLimit);
        add(c.moreLines);
        std::vector<std::string> calls, lines;
        for (const auto& call : Sim().Calls())
            calls.push_back(call.args.at(0));
        for (const auto& line : Sim().Logs())
            lines.push_back(line.text);
        EXPECT_EQ(calls, c.kept);
        EXPECT_EQ(lines, c.kept);
        // The dropped count covers both calls and log lines, hence the factor of 2.
        EXPECT_EQ(Sim().DroppedRecords(), 2 * c.dropped);
        // The per-name count includes every call, including dropped ones.
        EXPECT_EQ(Sim().Count(c_first), static_cast<size_t>(next));
    }
}

TEST_F(SimulationTest, ScenarioSectionsGoToTheirLoaders)
{
    std::vector<std::pair<std::string, std::string>> clients;
    // A key that is absent reads as empty text, which is why the second client's name is empty.
    Sim().RegisterSection("testclient",
                          [&](const sim::Section& s) { clients.emplace_back(s.Text("id"), s.Text("name")); });
    const std::string error =
        Sim().LoadScenarioText("# two clients\n[testclient]\nid = 2\nname = host one # kept\n\n[testclient]\nid=3\n");
    EXPECT_EQ(error, "");
    EXPECT_THAT(clients, ElementsAre(Pair("2", "host one # kept"), Pair("3", "")));
}

// A line that is not what a scenario holds loads nothing; each error names
// the file (here the text's origin) and line.
TEST_F(SimulationTest, ScenarioErrorsNameTheProblemAndLoadNothing)
{
    int loaded = 0;
    Sim().RegisterSection("known", [&](const sim::Section& s) {
        s.Text("a");
        ++loaded;
    });
    // The second argument names the origin used in messages; without it, messages say "scenario".
    // The `[known]` section before the bad header is not loaded either.
    EXPECT_EQ(Sim().LoadScenarioText("[known]\na=1\n[unknown]\nb=2\n", "t.scenario"),
              "t.scenario:3: unknown section [unknown]");
    EXPECT_EQ(Sim().LoadScenarioText("key = value\n"), "scenario:1: expected key = value inside a section");
    EXPECT_EQ(Sim().LoadScenarioText("[known]\na\n"), "scenario:2: expected key = value inside a section");
    EXPECT_EQ(Sim().LoadScenarioText("[known]\n = 1\n"), "scenario:2: expected key = value inside a section");
    EXPECT_EQ(Sim().LoadScenarioText("[known\n"), "scenario:1: unterminated section header");
    EXPECT_EQ(Sim().LoadScenarioText("[known]\na = 1\n\na = 2\n"),
              "scenario:4: [known] a: given twice (first at scenario:2)");
    EXPECT_EQ(loaded, 0);
    // Every error of a text, up to the bound, then how many more.
    std::string many;
    // Each stray line is an error of its own. The text holds `c_maxScenarioErrors` messages, with
    // newlines between them and one more before the "(2 more errors)" trailer, so the newline
    // count equals the bound.
    for (size_t i = 0; i < sim::Simulation::c_maxScenarioErrors + 2; ++i)
        many += "stray\n";
    const std::string error = Sim().LoadScenarioText(many);
    EXPECT_EQ(std::count(error.begin(), error.end(), '\n'), static_cast<long>(sim::Simulation::c_maxScenarioErrors));
    EXPECT_THAT(error, ::testing::EndsWith("\n(2 more errors)"));
}
