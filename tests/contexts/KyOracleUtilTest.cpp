/*
 * Tests KyOracleUtil on RAC node lists built by the fixture. It covers the mapping of instance
 * status codes to names and the open, mounted and can-backup checks. It covers applying a stream
 * grant (instance ids paired with counts) to a node list, and dropping the nodes left without
 * streams. It also covers taking the configured stream counts as allocated, and replacing or
 * adding the "-vm" option of a command line. Each util is built on the fixture's event.
 */
#include <cstdint>
#include <string>
#include <vector>

#include "contexts/KyOracleUtil.h"
#include "tests/contexts/RacTestSupport.h"

namespace {

class KyOracleUtilTest : public RacFixture {
protected:
    // (instance id, allocated streams) of each node left, in order.
    static std::vector<std::pair<uint64_t, int32_t>> Left(std::vector<KyOracleRacInstance>& nodes)
    {
        std::vector<std::pair<uint64_t, int32_t>> out;
        // Passing true reads the instance id without loading the client record.
        for (auto& node : nodes)
            out.emplace_back(node.GetOracleInstanceInfo(true).m_instanceId, node.GetAllocatedStream());
        return out;
    }
};

// Every status from unknown to read-only-with-apply maps to its name. A code outside that range,
// on either side, is named UNKNOWN and fails every check. Only MOUNTED counts as mounted, and a
// backup is allowed for MOUNTED and for the open states.
TEST_F(KyOracleUtilTest, StatusNamesAndTests)
{
    const struct {
        int32_t status;
        const char* name;
        bool open, mounted, canBackup;
    } cases[] = {
        {eRacInstUnknown, "UNKNOWN", false, false, false},
        {eRacInstShutdown, "SHUTDOWN", false, false, false},
        {eRacInstStarted, "STARTED", false, false, false},
        {eRacInstMounted, "MOUNTED", false, true, true},
        {eRacInstReadOnly, "READ ONLY", true, false, true},
        {eRacInstReadWrite, "READ WRITE", true, false, true},
        {eRacInstReadOnlyWithApply, "READ ONLY WITH APPLY", true, false, true},
        {eRacInstReadOnlyWithApply + 1, "UNKNOWN", false, false, false},
        {eRacInstUnknown - 1, "UNKNOWN", false, false, false},
    };
    KyOracleUtil util(&event);
    for (const auto& c : cases) {
        const auto status = static_cast<OracleRACInstaneStatus>(c.status);
        EXPECT_EQ(util.GetStatusString(status), c.name) << c.status;
        EXPECT_EQ(util.IsInstanceOpen(status), c.open) << c.status;
        EXPECT_EQ(util.IsInstanceMounted(status), c.mounted) << c.status;
        EXPECT_EQ(util.CanInstanceBackup(status), c.canBackup) << c.status;
        // Only in-range codes round-trip through their names. An out-of-range code is named
        // UNKNOWN, which parses back to eRacInstUnknown rather than to that code.
        if (c.status >= eRacInstUnknown && c.status <= eRacInstReadOnlyWithApply) {
            EXPECT_EQ(util.GetStatusInt(c.name), status);
        }
    }
    // GetStatusInt needs an exact, case-sensitive match of the whole text. Anything else, the
    // empty string included, gives eRacInstUnknown.
    EXPECT_EQ(util.GetStatusInt("read write"), eRacInstUnknown) << "names are case-sensitive";
    EXPECT_EQ(util.GetStatusInt("READ WRITE "), eRacInstUnknown) << "the whole text";
    EXPECT_EQ(util.GetStatusInt(""), eRacInstUnknown);
}

TEST_F(KyOracleUtilTest, GrantAppliedToNodes)
{
    const uint64_t c_most = INT32_MAX;
    const uint64_t c_2to32 = uint64_t{1} << 32;
    struct Case {
        const char* name;
        std::vector<int32_t> allocatedBefore;  // nodes 11, 12, 13
        std::vector<uint64_t> ids;
        std::vector<uint64_t> streams;
        bool ignoreMissing;
        int result;
        std::vector<std::pair<uint64_t, int32_t>> left;
    };
    // RemoveUnAllocatedInstances sets each node whose id is granted to its paired count, then
    // drops every node left at zero. Unnamed nodes keep earlier counts, as node 13 keeps 4. With
    // no grant or no match, node 11 is kept with 2. Ids are paired with counts only as far as the
    // stream list goes, so ids 11 and 12 with {5} give node 11 five streams and drop node 12. An
    // unknown id without ignoreMissing returns -1 and removes nothing, leaving counts set before
    // it, as in 11:1, 12:0, 13:0.
    const std::vector<Case> cases = {
        {"granted and not named", {0, 0, 0}, {11, 12}, {2, 0}, false, 0, {{11, 2}}},
        {"earlier streams stay", {0, 0, 4}, {11}, {3}, false, 0, {{11, 3}, {13, 4}}},
        {"no grant defaults the first node", {0, 0, 0}, {}, {}, false, 0, {{11, 2}}},
        {"unknown id fails", {0, 0, 0}, {11, 99}, {1, 1}, false, -1, {{11, 1}, {12, 0}, {13, 0}}},
        {"unknown id skipped", {0, 0, 0}, {99, 12}, {1, 3}, true, 0, {{12, 3}}},
        {"nothing matched defaults", {0, 0, 0}, {98, 99}, {1, 1}, true, 0, {{11, 2}}},
        {"short stream list grants nothing", {0, 0, 0}, {11, 12}, {5}, false, 0, {{11, 5}}},
        // A node's allocated streams are a signed 32-bit count: a count it
        // cannot hold fails rather than wrapping to a negative count, to none
        // (which would remove the node) or to a small one.
        {"the most a node holds", {0, 0, 0}, {11, 12}, {1, c_most}, false, 0, {{11, 1}, {12, INT32_MAX}}},
        {"one more than a node holds", {0, 0, 0}, {11, 12}, {1, c_most + 1}, false, -1, {{11, 1}, {12, 0}, {13, 0}}},
        {"2^32", {0, 0, 0}, {11, 12}, {1, c_2to32}, false, -1, {{11, 1}, {12, 0}, {13, 0}}},
        {"2^32 + 1", {0, 0, 0}, {11, 12}, {1, c_2to32 + 1}, false, -1, {{11, 1}, {12, 0}, {13, 0}}},
        {"the largest count", {0, 0, 0}, {11}, {UINT64_MAX}, false, -1, {{11, 0}, {12, 0}, {13, 0}}},
        {"a count for no node is never applied", {0, 0, 0}, {99, 12}, {c_2to32, 3}, true, 0, {{12, 3}}},
    };
    KyOracleUtil util(&event);
    for (const Case& c : cases) {
        std::vector<KyOracleRacInstance> nodes = Nodes({{11, 11, eRacInstReadWrite, "", 1, 1},
                                                        {12, 12, eRacInstReadWrite, "", 1, 1},
                                                        {13, 13, eRacInstReadWrite, "", 1, 1}});
        // allocatedBefore holds one count per node, so every case must list three.
        for (size_t i = 0; i < nodes.size(); ++i)
            nodes[i].SetAllocatedStream(c.allocatedBefore[i]);
        EXPECT_EQ(util.RemoveUnAllocatedInstances(nodes, c.ids, c.streams, c.ignoreMissing), c.result) << c.name;
        EXPECT_EQ(Left(nodes), c.left) << c.name;
    }

    // The same instance listed on two nodes: both get the grant.
    std::vector<KyOracleRacInstance> twice =
        Nodes({{11, 11, eRacInstReadWrite, "", 1, 1}, {11, 12, eRacInstReadWrite, "", 1, 1}});
    // The grant matches by instance id, not by node, so both nodes of instance 11 get 3 streams
    // and stay.
    EXPECT_EQ(util.RemoveUnAllocatedInstances(twice, {11}, {3}), 0);
    EXPECT_EQ(Left(twice), (std::vector<std::pair<uint64_t, int32_t>>{{11, 3}, {11, 3}}));
}

// With no node there is nothing to keep as the default. The call fails and logs whether or not a
// grant or ignoreMissing is given.
TEST_F(KyOracleUtilTest, NoNodeToDefaultFails)
{
    KyOracleUtil util(&event);
    std::vector<KyOracleRacInstance> none;
    EXPECT_EQ(util.RemoveUnAllocatedInstances(none, {}, {}), -1);
    EXPECT_EQ(util.RemoveUnAllocatedInstances(none, {5}, {1}, true), -1);
    EXPECT_TRUE(Sim().HasLog("Could not find any local instances, failing the job"));
}

// The data and log counts come from the fifth and seventh initializer values, as the checks show.
// Node 11 has data 2 and log 5; node 12 has data 0 and log 1. data=true copies the data count into
// the allocated one and false copies the log count. A node taken as allocated with 0 is kept here,
// unlike in RemoveUnAllocatedInstances.
TEST_F(KyOracleUtilTest, ConfiguredStreamsTakenAsAllocated)
{
    KyOracleUtil util(&event);
    for (const bool data : {true, false}) {
        std::vector<KyOracleRacInstance> nodes =
            Nodes({{11, 11, eRacInstReadWrite, "", 2, 1, 5, 1}, {12, 12, eRacInstShutdown, "", 0, 1, 1, 1}});
        EXPECT_EQ(util.SetSubClientInstanceStreamsAsAllocated(nodes, data), 0);
        ASSERT_EQ(nodes.size(), 2u) << "nothing is removed";
        EXPECT_EQ(nodes[0].GetAllocatedStream(), data ? 2 : 5);
        EXPECT_EQ(nodes[1].GetAllocatedStream(), data ? 0 : 1);
        EXPECT_EQ(nodes[0].GetClientName(), "node1") << "client names loaded";
    }
}

// ReplaceVMName swaps only the value after "-vm" and keeps the blanks and tab around it, so a bare
// "vm1" elsewhere on the line is untouched. A line without a "-vm" value comes back as it was.
// AddVMName appends " -vm <name>" even when the line already has such an option.
TEST_F(KyOracleUtilTest, VirtualMachineOption)
{
    const struct {
        const char* line;
        const char* replaced;  // with "vm2"
    } cases[] = {
        {"-a 2:3 -vm vm1", "-a 2:3 -vm vm2"},
        {"-a 2:3 -vm vm1 -j 7", "-a 2:3 -vm vm2 -j 7"},
        {"-x vm1 -a 2:3 -vm vm1", "-x vm1 -a 2:3 -vm vm2"},
        {"-a 2:3", "-a 2:3"},
        {"-a 2:3 -vm ", "-a 2:3 -vm "},
        {"-a 2:3 -vm m -j 7", "-a 2:3 -vm vm2 -j 7"},
        {"-a 2:3 -vm  vm1\t-j 7", "-a 2:3 -vm  vm2\t-j 7"},
    };
    KyOracleUtil util(&event);
    for (const auto& c : cases)
        EXPECT_EQ(util.ReplaceVMName(c.line, "vm2"), c.replaced) << c.line;
    EXPECT_EQ(util.AddVMName("-a 2:3", "vm2"), "-a 2:3 -vm vm2");
    EXPECT_EQ(util.AddVMName("-a -vm vm1", "vm2"), "-a -vm vm1 -vm vm2");

    // A name that would split into options of its own leaves the line alone.
    for (const char* name : {"vm2 -j 99", "vm\"2", "vm\\2", "vm\t2", ""}) {
        // The list includes the empty name, which is refused like the names that carry blanks,
        // quotes or backslashes.
        SCOPED_TRACE(name);
        EXPECT_EQ(util.ReplaceVMName("-a 2:3 -vm vm1", name), "-a 2:3 -vm vm1");
        EXPECT_EQ(util.AddVMName("-a 2:3", name), "-a 2:3");
    }
}

}  // namespace
