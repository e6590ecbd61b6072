/*
 * Tests KyOracleRacInstance, a RAC node record, on a RacFixture whose simulated platform supplies
 * client records and counts its calls. The tests cover how the stored client command line loses
 * its job-id option when read and gains a "-rac" option in front. They check when client names are
 * loaded from the platform: once per record, carried along by copies, and even after a failed
 * lookup. They also check when the SBT library name is applied, and that the data and log priority
 * comparators sort in ascending order.
 */
#include <algorithm>
#include <string>
#include <vector>

#include "contexts/KyOracleRacInstance.h"
#include "tests/contexts/RacTestSupport.h"

namespace {

class KyOracleRacInstanceTest : public RacFixture {};

// Each case pairs a stored line with what GetClientCommandLineArgs(true) returns. The first " -j"
// word goes, together with its value and the blanks before that value, while the blank or tab
// after the value stays: "-a 2:3 -j  77\t-ms 2" becomes "-a 2:3\t-ms 2". A "-j" at the very start,
// one with no value, or one glued to other text is left in place.
TEST_F(KyOracleRacInstanceTest, JobIdRemovalFromTheNodesOptionLine)
{
    const struct {
        const char* line;
        const char* withoutJobId;
    } cases[] = {
        {"-a 2:3 -j 77 -ms 2", "-a 2:3 -ms 2"},
        {"-a 2:3 -j 77", "-a 2:3"},
        {"-a 2:3 -ms 2", "-a 2:3 -ms 2"},                  // no job id
        {"-j 77 -ms 2", "-j 77 -ms 2"},                    // no blank in front
        {"-a 2:3 -j ", "-a 2:3 -j "},                      // option without a value
        {"-a 2:3 -j 5 -b -j 6", "-a 2:3 -b -j 6"},         // only the first
        {"-a 2:3 -j\t77 -ms 2", "-a 2:3 -ms 2"},           // a tab ends a word too
        {"-a 2:3 -j-x 77 -ms 2", "-a 2:3 -j-x 77 -ms 2"},  // the option is a word of its own
        {"-a 2:3 -j  77\t-ms 2", "-a 2:3\t-ms 2"},         // blanks before the value
        {"-a 2:3 -j j -ms 2", "-a 2:3 -ms 2"},             // a job id the option also contains
    };
    for (const auto& c : cases) {
        // A fresh node per case, so nothing set from an earlier line carries over.
        KyOracleRacInstance node(OracleRacInstanceInfo{});
        node.SetClientCommandLineArgs(c.line);
        EXPECT_EQ(node.GetClientCommandLineArgs(true), c.withoutJobId) << c.line;
        // Reading with false gives back the stored line unchanged, so dropping the job id never
        // alters what was stored.
        EXPECT_EQ(node.GetClientCommandLineArgs(false), c.line) << "the stored line stays";
    }
}

// Each call to SetClientRacReservIDInCmdLine puts " -rac <instance id> " in front of the stored
// line, so two calls on an empty line give two prefixes. The largest uint64_t id is written in
// full, with no sign and no wrap.
TEST_F(KyOracleRacInstanceTest, RacOptionGoesInFrontOfTheLine)
{
    const struct {
        uint64_t instanceId;
        const char* line;
        int times;
        const char* expected;
    } cases[] = {
        {5, "-a 2:3 -j 77", 1, " -rac 5 -a 2:3 -j 77"},
        {5, "", 1, " -rac 5 "},
        {5, "", 2, " -rac 5  -rac 5 "},
        {18446744073709551615ULL, "-x", 1, " -rac 18446744073709551615 -x"},
    };
    for (const auto& c : cases) {
        OracleRacInstanceInfo info;
        info.m_instanceId = c.instanceId;
        KyOracleRacInstance node(info);
        node.SetClientCommandLineArgs(c.line);
        for (int i = 0; i < c.times; ++i)
            node.SetClientRacReservIDInCmdLine();
        EXPECT_EQ(node.GetClientCommandLineArgs(false), c.expected);
    }
}

// GetClientName and GetVHHostName only read what is held, while GetClientHostName loads the client
// record. The getNetworkHostname call count tells whether a load happened.
TEST_F(KyOracleRacInstanceTest, ClientNamesLoadOnceAndTravelWithCopies)
{
    KyOracleRacInstance node(Node({101, 12, eRacInstReadWrite, "", 0, 0}));
    EXPECT_EQ(node.GetClientName(), "") << "reading the name does not load";
    EXPECT_EQ(node.GetVHHostName(), "");
    EXPECT_EQ(Sim().Count(sim::call::KYClient::getNetworkHostname), 0u);

    // Passing true asks GetOracleInstanceInfo not to load the client record, so the count stays at
    // zero.
    node.GetOracleInstanceInfo(true);
    EXPECT_EQ(Sim().Count(sim::call::KYClient::getNetworkHostname), 0u) << "asked not to load";
    EXPECT_EQ(node.GetClientHostName(), "node2.example.com");
    EXPECT_EQ(node.GetClientName(), "node2");
    EXPECT_EQ(node.GetVHHostName(), "vh.example.com");
    EXPECT_NE(node.GetClientHostNameMangled(), "");
    // The names are loaded by now, so this call adds no second load and the count stays at one.
    node.GetOracleInstanceInfo(false);
    EXPECT_EQ(Sim().Count(sim::call::KYClient::getNetworkHostname), 1u);

    // The copy carries the loaded state along with the names, so reading through it makes no new
    // platform call.
    KyOracleRacInstance copy = node;
    copy.GetClientHostName();
    EXPECT_EQ(Sim().Count(sim::call::KYClient::getNetworkHostname), 1u) << "a loaded copy never loads again";

    // A name written by hand is replaced when a later read loads the record.
    KyOracleRacInstance fresh(Node({102, 13, eRacInstReadWrite, "", 0, 0}));
    fresh.SetClientName("cached");
    fresh.SetClientHostNameMangled("cached-host");
    EXPECT_EQ(fresh.GetClientName(), "cached");
    // Reading the mangled host name loads the record, which replaces both names set by hand; the
    // next GetClientName then shows the loaded name.
    EXPECT_NE(fresh.GetClientHostNameMangled(), "cached-host");
    EXPECT_EQ(fresh.GetClientName(), "node3");
}

// Client 99 is absent from the simulation, so the lookup fails, yet the node still counts as
// loaded. The hand-set name is kept, the host name stays empty, and a second GetClientHostName
// makes no second lookup.
TEST_F(KyOracleRacInstanceTest, FailedClientLookupStillCountsAsLoaded)
{
    KyOracleRacInstance node(Node({101, 99, eRacInstReadWrite, "", 0, 0}));  // no client 99
    node.SetClientName("kept");
    EXPECT_EQ(node.GetClientHostName(), "");
    EXPECT_EQ(node.GetClientName(), "kept");
    node.GetClientHostName();
    EXPECT_EQ(Sim().Count(sim::call::KYClient::getNetworkHostname), 1u);
}

// An empty SBT library name is ignored without touching the platform. A non-empty one is stored,
// and setting it and reading it back loads the client record exactly once.
TEST_F(KyOracleRacInstanceTest, SbtLibraryNameIsSetOnlyWhenGiven)
{
    KyOracleRacInstance node(Node({101, 11, eRacInstReadWrite, "", 0, 0}));
    std::string empty;
    node.SetOracleInstanceSbtLibName(empty);
    EXPECT_EQ(Sim().Count(sim::call::KYClient::getNetworkHostname), 0u) << "an empty name loads nothing";
    EXPECT_EQ(node.GetOracleInstanceInfo(true).m_sbtLibName, "");

    std::string lib = "/opt/lib/libsbt.so";
    node.SetOracleInstanceSbtLibName(lib);
    EXPECT_EQ(node.GetOracleInstanceSbtLibName(), lib);
    EXPECT_EQ(Sim().Count(sim::call::KYClient::getNetworkHostname), 1u);
}

// As the expected orders show, the sixth initializer value acts as the data priority (3, -1, 2 on
// ids 1, 2, 3, sorted to 2, 3, 1, with the negative value first). The eighth acts as the log
// priority (1, 2, 0, sorted to 3, 1, 2).
TEST_F(KyOracleRacInstanceTest, PrioritySortsAscend)
{
    std::vector<KyOracleRacInstance> nodes = Nodes({{1, 11, eRacInstReadWrite, "", 1, 3, 1, 1},
                                                    {2, 12, eRacInstReadWrite, "", 1, -1, 1, 2},
                                                    {3, 13, eRacInstReadWrite, "", 1, 2, 1, 0}});
    std::sort(nodes.begin(), nodes.end(), KyOracleRacInstance::CompareDataPriority());
    std::vector<uint64_t> order;
    for (auto& node : nodes)
        order.push_back(node.GetOracleInstanceInfo(true).m_instanceId);
    EXPECT_EQ(order, (std::vector<uint64_t>{2, 3, 1}));

    std::sort(nodes.begin(), nodes.end(), KyOracleRacInstance::CompareLogPriority());
    order.clear();
    for (auto& node : nodes)
        order.push_back(node.GetOracleInstanceInfo(true).m_instanceId);
    EXPECT_EQ(order, (std::vector<uint64_t>{3, 1, 2}));
    // The comparator is a strict ordering, as std::sort requires, so a node compared with itself
    // is not less.
    EXPECT_FALSE(KyOracleRacInstance::CompareDataPriority()(nodes[0], nodes[0])) << "equals are not less";
}

}  // namespace
