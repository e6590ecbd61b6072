#include "agent/OraAgentBase20.h"

// The job-details report: not built yet. Each operation answers the failure of
// its kind and says so in the log and, for an agent operation, in the first error.

void OraAgentBase20::UpdateBackupJobXML(char* nextChange) { NotBuilt("OraAgentBase20::UpdateBackupJobXML"); }
