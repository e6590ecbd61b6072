#include "agent/OraAgentBase20.h"

#include "tav/OracleOSCBackupScriptCache.h"

// The OSC log-backup script cache: not built yet. Each operation answers the
// failure of its kind and says so in the log; the argument-less fetch still
// tells a log backup of an RMAN channel from any other run, and finds no cache.

std::string OraAgentBase20::GetOSCLogBackupScriptCacheDirectoryPath(long oscAppId)
{
    NotBuiltStatic("OraAgentBase20::GetOSCLogBackupScriptCacheDirectoryPath");
    return std::string();
}

int OraAgentBase20::StoreOSCLogBackupXML(boost::shared_ptr<OraBaseContext>& context)
{
    NotBuiltStatic("OraAgentBase20::StoreOSCLogBackupXML");
    return -1;
}

int OraAgentBase20::RetrieveOSCLogBackupXML(uint32_t oscAppId, bool ignoreAge,
                                            std::unique_ptr<Tav::OracleOSCBackupScriptCache>& holder)
{
    NotBuiltStatic("OraAgentBase20::RetrieveOSCLogBackupXML");
    return -1;
}

void OraAgentBase20::MakeTheOscScriptCacheDirty()
{
    NotBuilt("OraAgentBase20::MakeTheOscScriptCacheDirty");
}

bool OraAgentBase20::FetchOscBackupXMLForCLI(int argc, const char* instanceName, bool logBackup, int& subclientId,
                                             long long& subTaskId, unsigned long& appType,
                                             unsigned long long& jobMode, long long& startTime,
                                             std::unique_ptr<Tav::OracleOSCBackupScriptCache>& holder)
{
    const bool argumentLessLogBackup =
        argc <= 1 && (jobMode & OraBaseContext::eJmBackup) && instanceName && logBackup;
    if (!argumentLessLogBackup)
        return false;
    NotBuiltStatic("OraAgentBase20::FetchOscBackupXMLForCLI");
    return true;
}
