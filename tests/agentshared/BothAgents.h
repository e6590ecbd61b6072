#pragma once

// One fixture over both agent classes. A behaviour the two agents share is
// written once, as a typed test over BothAgents; what differs between the
// classes (how each is given a job, where each keeps what it read) sits in a
// small adapter of that behaviour, specialised per kind:
//
//     template <class Kind> struct ChannelsOf;
//     template <> struct ChannelsOf<NewerAgent> { ... };
//     template <> struct ChannelsOf<OlderAgent> { ... };
//
//     TYPED_TEST_SUITE(ChannelsTest, BothAgents, AgentKindName);
//
// A behaviour only one class has stays in that agent's own test folder.
#include <string>

#include <gtest/gtest.h>

#include "tests/agent/AgentTestSupport.h"
#include "tests/legacy/LegacyTestSupport.h"

// The newer agent: its job lives in a context the factory makes.
struct NewerAgent {
    using Agent = TestAgent;
    static constexpr bool c_newer = true;
    static constexpr const char* c_name = "Newer";
    static void Attach(Agent&, EvEvent&) {}
};

// The older agent: its job lives in its own members.
struct OlderAgent {
    using Agent = TestLegacyAgent;
    static constexpr bool c_newer = false;
    static constexpr const char* c_name = "Older";
    static void Attach(Agent& agent, EvEvent& event) { agent.SetEvent(&event); }
};

using BothAgents = ::testing::Types<NewerAgent, OlderAgent>;

// Names each typed test after the agent it ran over.
class AgentKindName {
public:
    template <class Kind>
    static std::string GetName(int)
    {
        return Kind::c_name;
    }
};

// The context fixture's server and folders, and an agent of the kind under
// test that logs to the fixture's event object as it would after start-up.
template <class Kind>
class BothAgentsFixture : public AgentFixture {
protected:
    using Agent = typename Kind::Agent;

    void SetUp() override
    {
        AgentFixture::SetUp();
        Kind::Attach(agent, event);
    }

    Agent agent;
};
