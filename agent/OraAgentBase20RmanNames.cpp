#include "agent/OraAgentBase20.h"

// RMAN tag and backup-piece names: not built yet. Each operation answers the failure of
// its kind and says so in the log and, for an agent operation, in the first error.

void OraAgentBase20::ParseRmanTagFormat(std::string& tag, const long long& time, const bool& clientTime)
{
    NotBuilt("OraAgentBase20::ParseRmanTagFormat");
}

void OraAgentBase20::ParseRmanTagFormat(std::string& tag, const long long& time)
{
    NotBuilt("OraAgentBase20::ParseRmanTagFormat");
}

void OraAgentBase20::BackupPieceFormat(std::string& format, bool view)
{
    NotBuilt("OraAgentBase20::BackupPieceFormat");
}

std::string OraAgentBase20::GetCustomBackupPieceFormat(boost::shared_ptr<OraBaseContext> context)
{
    NotBuiltStatic("OraAgentBase20::GetCustomBackupPieceFormat");
    return std::string();
}
