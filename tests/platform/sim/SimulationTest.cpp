#include <gmock/gmock.h>

#include "support/SimFixture.h"

using ::testing::ElementsAre;

class SimulationTest : public SimFixture {};

TEST_F(SimulationTest, RecordsCallsInOrderWithArguments)
{
    EXPECT_FALSE(sim::Hit("A", {"1", "x"}));
    EXPECT_FALSE(sim::Hit("B"));
    EXPECT_FALSE(sim::Hit("A", {"2"}));
    ASSERT_EQ(Sim().Calls().size(), 3u);
    EXPECT_EQ(Sim().Calls()[0].ToString(), "A(1, x)");
    EXPECT_EQ(Sim().Count("A"), 2u);
    EXPECT_THAT(CallNames(), ElementsAre("A", "B", "A"));
    EXPECT_EQ(Sim().CallsTo("A")[1].args, std::vector<std::string>{"2"});
}

TEST_F(SimulationTest, FaultHitsExactlyTheArmedOccurrence)
{
    Sim().Fail("Query", 2, 7);
    long long answer = 0;
    EXPECT_FALSE(sim::Hit("Query", {}, &answer));
    EXPECT_TRUE(sim::Hit("Query", {}, &answer));
    EXPECT_EQ(answer, 7);
    EXPECT_FALSE(sim::Hit("Query", {}, &answer));
    EXPECT_FALSE(sim::Hit("Other", {}, &answer));
}

TEST_F(SimulationTest, FaultOnEveryCallUntilCleared)
{
    Sim().Fail("Query");
    long long answer = 0;
    EXPECT_TRUE(sim::Hit("Query", {}, &answer));
    EXPECT_EQ(answer, -1);
    EXPECT_TRUE(sim::Hit("Query"));
    Sim().ClearFaults();
    EXPECT_FALSE(sim::Hit("Query"));
}

TEST_F(SimulationTest, ResetForgetsEverythingAndRunsModuleHooks)
{
    int resets = 0;
    Sim().RegisterReset([&] { ++resets; });
    sim::Hit("A");
    Sim().Fail("A");
    Sim().Reset();
    EXPECT_EQ(resets, 1);
    EXPECT_TRUE(Sim().Calls().empty());
    EXPECT_FALSE(sim::Hit("A"));
    Sim().RegisterReset([] {});  // hooks outlive the test; keep the counter's hook harmless
}

TEST_F(SimulationTest, ScenarioSectionsGoToTheirLoaders)
{
    std::vector<sim::Section> clients;
    Sim().RegisterSection("testclient", [&](const sim::Section& s) { clients.push_back(s); });
    const std::string error = Sim().LoadScenarioText(
        "# two clients\n[testclient]\nid = 2\nname = host one # trailing\n\n[testclient]\nid=3\n");
    EXPECT_EQ(error, "");
    ASSERT_EQ(clients.size(), 2u);
    EXPECT_EQ(clients[0].at("name"), "host one");
    EXPECT_EQ(clients[1].at("id"), "3");
}

TEST_F(SimulationTest, ScenarioErrorsNameTheProblemAndLoadNothing)
{
    int loaded = 0;
    Sim().RegisterSection("known", [&](const sim::Section&) { ++loaded; });
    EXPECT_EQ(Sim().LoadScenarioText("[known]\na=1\n[unknown]\nb=2\n"), "unknown section [unknown]");
    EXPECT_EQ(loaded, 0);
    EXPECT_EQ(Sim().LoadScenarioText("key = value\n"), "line 1: expected key = value inside a section");
    EXPECT_EQ(Sim().LoadScenarioText("[known\n"), "line 1: unterminated section header");
    EXPECT_NE(Sim().LoadScenario(TempDir() + "/missing.ini"), "");
}
