#pragma once

#include <cstring>
#include <string>

#include "event/EvEvent.h"
#include "legacy/OraAgentBase.h"
#include "tests/support/RegistryFixture.h"

// An agent as an older executable derives it; tests reach its protected parts.
class TestLegacyAgent : public OraAgentBase {
public:
    int Run() override { return 0; }
    using OraAgentBase::Ev;
    using OraAgentBase::SetEvent;
};

// A text the agent owns, as the agent or its derived agent allocates it.
inline char* OwnedText(const char* text)
{
    char* owned = new char[std::strlen(text) + 1];
    std::strcpy(owned, text);
    return owned;
}

// A fresh simulation and registry, and an agent that logs to its own event
// object as it would after start-up.
class LegacyFixture : public RegistryFixture {
protected:
    void SetUp() override
    {
        RegistryFixture::SetUp();
        agent.SetEvent(&event);
    }

    size_t LogCount(const std::string& text) const
    {
        size_t count = 0;
        for (const auto& line : sim::Simulation::Get().Logs())
            count += line.text == text ? 1 : 0;
        return count;
    }

    EvEvent event;
    TestLegacyAgent agent;
};
