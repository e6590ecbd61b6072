#include "agent/OraAgentBase20.h"

// The command id of an RMAN session: not built yet. Each operation answers the failure of
// its kind and says so in the log and, for an agent operation, in the first error.

int OraAgentBase20::GetCommandId(const char* name)
{
    return NotBuilt("OraAgentBase20::GetCommandId");
}

bool OraAgentBase20::isMySqlAuthRequired()
{
    NotBuilt("OraAgentBase20::isMySqlAuthRequired");
    return false;
}
