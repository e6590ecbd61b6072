#include "agent/OraAgentBase20.h"

// Restart from the job's archive files and channel numbers: not built yet. Each operation answers the failure of
// its kind and says so in the log and, for an agent operation, in the first error.

int OraAgentBase20::GetLastArchFileNameOfJob()
{
    return NotBuilt("OraAgentBase20::GetLastArchFileNameOfJob");
}

void OraAgentBase20::SetLastArchFileName(std::string name)
{
    NotBuilt("OraAgentBase20::SetLastArchFileName");
}

int OraAgentBase20::GetChannelParamFileName(char* buffer, int size)
{
    return NotBuilt("OraAgentBase20::GetChannelParamFileName");
}

int OraAgentBase20::DeleteChannelParamFile()
{
    return NotBuilt("OraAgentBase20::DeleteChannelParamFile");
}

int OraAgentBase20::GetIncrementalChannelNumber()
{
    return NotBuilt("OraAgentBase20::GetIncrementalChannelNumber");
}
