#pragma once

#include "agent/OraAgentBase20.h"
#include "legacy/OraAgentBase.h"

namespace fuzz {

// Each agent class as an executable derives it, for targets that read
// through both.
class Agent : public OraAgentBase20 {
public:
    int Run() override { return 0; }
};

class LegacyAgent : public OraAgentBase {
public:
    int Run() override { return 0; }
    using OraAgentBase::SetEvent;
};

}  // namespace fuzz
