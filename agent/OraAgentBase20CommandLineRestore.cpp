#include "agent/OraAgentBase20.h"

// Command-line restores: not built yet. Each operation answers the failure of
// its kind and says so in the log and, for an agent operation, in the first error.

int OraAgentBase20::InitializeCLRestore()
{
    return NotBuilt("OraAgentBase20::InitializeCLRestore");
}
