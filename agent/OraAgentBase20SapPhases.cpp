#include "agent/OraAgentBase20.h"

// SAP BR*Tools phase reports: not built yet. Each operation answers the failure of
// its kind and says so in the log and, for an agent operation, in the first error.

long long OraAgentBase20::SapCountLines(const char* path)
{
    return NotBuilt("OraAgentBase20::SapCountLines");
}

std::string OraAgentBase20::SapCreateJobResultsDir()
{
    NotBuilt("OraAgentBase20::SapCreateJobResultsDir");
    return std::string();
}

void OraAgentBase20::SapStartPhase(const char* path, bool restore)
{
    NotBuilt("OraAgentBase20::SapStartPhase");
}

void OraAgentBase20::SapUpdatePhase(bool restore)
{
    NotBuilt("OraAgentBase20::SapUpdatePhase");
}

void OraAgentBase20::SapCompletePhase(bool restore)
{
    NotBuilt("OraAgentBase20::SapCompletePhase");
}
