#include "agent/OraAgentBase20.h"

// The Oracle process environment: not built yet. Each operation answers the failure of
// its kind and says so in the log and, for an agent operation, in the first error.

int OraAgentBase20::FillUnixEnv(char** names, char** values, const char* sid, const char* oracleHome,
                                const char* oraOSUser)
{
    return NotBuilt("OraAgentBase20::FillUnixEnv");
}

int OraAgentBase20::GetNlsLang(char* buffer, const char* sid)
{
    return NotBuilt("OraAgentBase20::GetNlsLang");
}

int OraAgentBase20::GetNlsDateFormat(char* buffer)
{
    return NotBuilt("OraAgentBase20::GetNlsDateFormat");
}

std::string OraAgentBase20::GetBrowseConnectSID()
{
    NotBuilt("OraAgentBase20::GetBrowseConnectSID");
    return std::string();
}

void OraAgentBase20::SetDBUniqueNameEnv()
{
    NotBuilt("OraAgentBase20::SetDBUniqueNameEnv");
}
