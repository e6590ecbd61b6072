#include "agent/OraAgentBase20.h"

// OSC log-backup stream metadata: not built yet. Each operation answers the failure of
// its kind and says so in the log and, for an agent operation, in the first error.

int OraAgentBase20::PostOSCLogBackupAction(char* nextChange)
{
    return NotBuilt("OraAgentBase20::PostOSCLogBackupAction");
}
