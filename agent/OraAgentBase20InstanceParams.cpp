#include "agent/OraAgentBase20.h"

// The Oracle instance parameters: not built yet. Each operation answers the failure of
// its kind and says so in the log and, for an agent operation, in the first error.

int OraAgentBase20::InitParameters()
{
    return NotBuilt("OraAgentBase20::InitParameters");
}

int OraAgentBase20::InitParameters(bool intoContext, uint32_t instanceId, std::string* oracleHome,
                                   std::string* connectString)
{
    return NotBuilt("OraAgentBase20::InitParameters");
}
