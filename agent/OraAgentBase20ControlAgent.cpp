#include "agent/OraAgentBase20.h"

// The control agent of command-line jobs: not built yet. Each operation answers the failure of
// its kind and says so in the log and, for an agent operation, in the first error.

std::string OraAgentBase20::GetControlProcServiceName()
{
    NotBuilt("OraAgentBase20::GetControlProcServiceName");
    return std::string();
}

std::string OraAgentBase20::GetControlProcServiceLockFile()
{
    NotBuilt("OraAgentBase20::GetControlProcServiceLockFile");
    return std::string();
}

long long OraAgentBase20::GetJobIdFromControlProc(const char* instanceName, const char* srcClientName,
                                                  char* dstClientName, const char* srcInstanceName,
                                                  const char* backupSetName, KYAppType appType)
{
    return NotBuilt("OraAgentBase20::GetJobIdFromControlProc");
}

long long OraAgentBase20::QueryJobIdFromControlProc()
{
    return NotBuilt("OraAgentBase20::QueryJobIdFromControlProc");
}

void OraAgentBase20::GetJobTokenFromControlProc(char* token)
{
    NotBuilt("OraAgentBase20::GetJobTokenFromControlProc");
}
