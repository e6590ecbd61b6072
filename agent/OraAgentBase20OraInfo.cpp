#include "agent/OraAgentBase20.h"

// Oracle-information requests: not built yet. Each operation answers the failure of
// its kind and says so in the log and, for an agent operation, in the first error.

int OraAgentBase20::BrowseInit(ClOraInfo* info, char* oraOSUser, char** names, char** values)
{
    return NotBuilt("OraAgentBase20::BrowseInit");
}

int OraAgentBase20::GetBackupTimeForSCN(std::string& date, unsigned long long& time, ClOraInfo* info, bool unused,
                                        std::string scn)
{
    return NotBuilt("OraAgentBase20::GetBackupTimeForSCN");
}

int OraAgentBase20::GetBackupCompletionTime(ClOraInfo* info, bool browse)
{
    return NotBuilt("OraAgentBase20::GetBackupCompletionTime");
}

int OraAgentBase20::GetCtrlFileBackupPiece(ClOraInfo* info, bool browse)
{
    return NotBuilt("OraAgentBase20::GetCtrlFileBackupPiece");
}

int OraAgentBase20::GetRmanBackupLevel(ClOraInfo* info, char* archFileName)
{
    return NotBuilt("OraAgentBase20::GetRmanBackupLevel");
}

int OraAgentBase20::GetDatabaseSize() { return NotBuilt("OraAgentBase20::GetDatabaseSize"); }
