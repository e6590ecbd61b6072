#include "agent/OraAgentBase20.h"

// SAP-for-Oracle job detection: not built yet. Each operation answers the failure of
// its kind and says so in the log and, for an agent operation, in the first error.

int OraAgentBase20::isSAPOracleThirdPartyJob(unsigned long long sapInstanceId)
{
    NotBuilt("OraAgentBase20::isSAPOracleThirdPartyJob");
    return 0;
}

int OraAgentBase20::IsSAPInlineLogsBackup(const char* dbName)
{
    NotBuilt("OraAgentBase20::IsSAPInlineLogsBackup");
    return 0;
}
