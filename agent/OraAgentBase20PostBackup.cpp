#include "agent/OraAgentBase20.h"

// Post-backup database information: not built yet. Each operation answers the failure of
// its kind and says so in the log and, for an agent operation, in the first error.

int OraAgentBase20::DoPostBackupBrowse() { return NotBuilt("OraAgentBase20::DoPostBackupBrowse"); }

int OraAgentBase20::PostBrowse() { return NotBuilt("OraAgentBase20::PostBrowse"); }
