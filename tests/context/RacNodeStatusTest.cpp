#include <cstdint>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "appmgr/OracleRacInstanceInfo.h"
#include "context/RacNodeStatus.h"

namespace {

// The status is the record's low 32 bits; what stands above them is no state.
const uint64_t c_highBits = uint64_t{0xFFFFFFFF} << 32;

OracleRacInstanceInfo NodeInfo(const std::string& name, uint64_t status)
{
    OracleRacInstanceInfo info;
    info.m_instanceName = name;
    info.m_status = status;
    return info;
}

// The one table of which states serve: a mounted or open database, the edges
// of that range included, and none of their neighbours. The callers' tests
// check only that they take the first serving node.
TEST(RacNodeStatusTest, ServesWhenMountedOrOpen)
{
    const struct {
        int64_t status;
        bool serves;
    } cases[] = {
        {eRacInstUnknown - 1, false}, {eRacInstUnknown, false},          {eRacInstShutdown, false},
        {eRacInstStarted, false},     {eRacInstMounted, true},           {eRacInstReadOnly, true},
        {eRacInstReadWrite, true},    {eRacInstReadOnlyWithApply, true}, {eRacInstReadOnlyWithApply + 1, false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.status);
        const OracleRacInstanceInfo node = NodeInfo("n", static_cast<uint64_t>(c.status));
        EXPECT_EQ(RacNodeCanServe(RacInstanceStatusOf(node)), c.serves);
        const OracleRacInstanceInfo high = NodeInfo("n", c_highBits | static_cast<uint32_t>(c.status));
        EXPECT_EQ(RacInstanceStatusOf(high), RacInstanceStatusOf(node));
    }
}

TEST(RacNodeStatusTest, FirstServingNode)
{
    const struct {
        const char* name;
        std::vector<uint64_t> states;
        int chosen;  // index into states; -1 for none
    } cases[] = {
        {"no nodes", {}, -1},
        {"none serves", {eRacInstShutdown, eRacInstStarted, eRacInstUnknown}, -1},
        {"the first that serves", {eRacInstStarted, eRacInstMounted, eRacInstReadWrite}, 1},
        {"the first of several", {eRacInstReadWrite, eRacInstMounted}, 0},
        {"high bits of a serving state", {eRacInstShutdown, c_highBits | eRacInstReadOnly}, 1},
        {"a serving state's number above the low bits", {uint64_t{eRacInstReadWrite} << 32, eRacInstMounted}, 1},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        std::vector<OracleRacInstanceInfo> nodes;
        for (size_t i = 0; i < c.states.size(); ++i)
            nodes.push_back(NodeInfo("n" + std::to_string(i), c.states[i]));
        const OracleRacInstanceInfo* chosen = FirstServingRacNode(nodes);
        if (c.chosen < 0) {
            EXPECT_EQ(chosen, nullptr);
        } else {
            EXPECT_EQ(chosen, &nodes[c.chosen]);
        }
    }
}

}  // namespace
