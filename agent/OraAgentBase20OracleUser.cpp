#include "agent/OraAgentBase20.h"

// The Oracle user, group and process environment: not built yet. Each operation answers the failure of
// its kind and says so in the log and, for an agent operation, in the first error.

void OraAgentBase20::GetOSUserName(std::string& user)
{
    NotBuilt("OraAgentBase20::GetOSUserName");
}

int OraAgentBase20::VerifyOraUserGroup(char* group)
{
    return NotBuilt("OraAgentBase20::VerifyOraUserGroup");
}

int OraAgentBase20::IsCtrlClientRemote(bool& remote)
{
    return NotBuilt("OraAgentBase20::IsCtrlClientRemote");
}

void OraAgentBase20::SetCustomizedEnvironment()
{
    NotBuilt("OraAgentBase20::SetCustomizedEnvironment");
}

void OraAgentBase20::SetOracleBaseEnv(const char* oracleHome, std::string& oracleBase, const char* oraOSUser)
{
    NotBuilt("OraAgentBase20::SetOracleBaseEnv");
}

void OraAgentBase20::UpdateBackupLvlForMySqlIncr()
{
    NotBuilt("OraAgentBase20::UpdateBackupLvlForMySqlIncr");
}
