#include "agent/OraAgentBase20.h"

// The command-line job resolution of argument-less runs: not built yet. Each operation answers the failure of
// its kind and says so in the log and, for an agent operation, in the first error.

int OraAgentBase20::RecvArgsForCommandLine(const char* dbName)
{
    return NotBuilt("OraAgentBase20::RecvArgsForCommandLine");
}
