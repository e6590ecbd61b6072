#include <cstring>

#include "tests/legacy/LegacyTestSupport.h"

// Only the older agent releases its Varnhub connection with Finalize; what
// both agents share of messaging is in agentshared/MessagingTest.
namespace {

using LegacyVarnhubConnectionTest = LegacyFixture;

TEST_F(LegacyVarnhubConnectionTest, FinalizeReleasesTheVarnhubConnection)
{
    std::strcpy(agent.m_initArgs.serverName, "vh.example.com");
    ASSERT_EQ(agent.ConnectToVarnhub(0), 0);
    ASSERT_NE(agent.m_kysVH, nullptr);
    agent.Finalize(false);
    EXPECT_EQ(agent.m_kysVH, nullptr);
}

}  // namespace
