/*
 * Tells whether a SAP Oracle job runs under BR*Tools by checking for its lock files under the SAP
 * data home. isSAPOracleThirdPartyJob returns 1 for a BRBACKUP data run, a BRARCHIVE log run or an
 * inline log run. It returns 0 when no lock applies or the home is empty, and -1 when the home
 * query fails. IsSAPInlineLogsBackup flags a log phase that runs inside a data backup, by
 * requiring the backup lock and a piece name that contains the database name followed by "_b".
 */
#include "agent/OraAgentBase20.h"

#include <string>
#include <unistd.h>

#include "agentshared/AgentWords.h"
#include "appmgr/ApplProperties.h"
#include "appmgr/KYAppType.h"
#include "appmgr/SAPInstance.h"
#include "common/RawEventArguments.h"
#include "common/ShownFormat.h"
#include "event/EvEvent.h"

namespace {

const char* const c_thirdPartyTag = "::isSAPOracleThirdPartyJob";
const char* const c_inlineTag = "IsSAPInlineLogsBackup";
using agentword::c_sapBackupLock;
using agentword::c_sapLogLock;
const char* const c_inlinePieceMark = "_b";

typedef OraBaseContext C;

// BR*Tools keeps these files while it runs; only their existence counts.
bool Present(const std::string& path) { return ::access(path.c_str(), F_OK) == 0; }

// The SAP data home; false when the query failed. A home the record does not
// carry stays empty: then BR*Tools cannot be running.
bool SapDataHome(long long instanceId, std::string& home)
{
    // PropertyQueryFailed separates a failed query from one that succeeded with no home.
    return !PropertyQueryFailed(SAPInstance(instanceId).getSAPDataHome(home));
}

}  // namespace

int OraAgentBase20::isSAPOracleThirdPartyJob(unsigned long long sapInstanceId)
{
    std::string home;
    // Without the home the lock files cannot be looked for: the job would be
    // taken for a plain Oracle job.
    if (!SapDataHome(static_cast<long long>(sapInstanceId), home)) {
        ORA_ERROR(Ev(), c_thirdPartyTag, "Query of SAPDataHome of SAP instance [%llu] failed", sapInstanceId);
        return -1;
    }
    if (home.empty()) {
        ORA_DEBUG(Ev(), c_thirdPartyTag,
                  "Failed to retrieve SAPDataHome from SAPInstance. Marking it as third-party Oracle backup");
        return 0;
    }
    // The paths are joined by plain concatenation, so any separator must come from the home or the
    // lock constants.
    const std::string backupLock = home + c_sapBackupLock;
    const std::string logLock = home + c_sapLogLock;
    ORA_DEBUG_LVL(Ev(), c_thirdPartyTag, 2, "bkplockFile=[%s] logLockFile=[%s]", backupLock, logLock);

    const unsigned long long jobMode = m_context->GetJobMode();
    const bool logs = (jobMode & C::eJmLogsPhase) != 0;
    const bool backupLockPresent = Present(backupLock);
    // A data backup looks only at the backup lock. A log phase checks the log lock first and then
    // the backup lock, so a log job with only the backup lock present reaches the inline case and
    // returns 1. A job that is neither a backup nor a log phase returns 0 even if the backup lock
    // exists.
    if ((jobMode & C::eJmBackup) && !logs && backupLockPresent) {
        ORA_DEBUG(Ev(), c_thirdPartyTag, "Third-party SAP BRBACKUP Data Backup");
        return 1;
    }
    // The log lock is only looked for in the log phase.
    const bool logLockPresent = logs && Present(logLock);
    if (logLockPresent) {
        ORA_DEBUG(Ev(), c_thirdPartyTag, "Third-party SAP BRARCHIVE Logs Backup");
        return 1;
    }
    if (logs && backupLockPresent) {
        ORA_DEBUG(Ev(), c_thirdPartyTag, "Third-party SAP inline Logs Backup during data backup");
        return 1;
    }
    ORA_DEBUG(Ev(), c_thirdPartyTag,
              "BR*Tools backup lock files are NOT found. Marking it as third-party Oracle backup");
    return 0;
}

int OraAgentBase20::IsSAPInlineLogsBackup(const char* dbName)
{
    // A null name, an application other than SAP Oracle, or a job outside the log phase returns 0
    // without querying the instance.
    if (!dbName || m_context->GetAppType() != KY_APPTYPE_SAP_ORACLE || !(m_context->GetJobMode() & C::eJmLogsPhase))
        return 0;
    std::string home;
    if (!SapDataHome(m_context->GetInstanceId(), home)) {
        ORA_ERROR(Ev(), c_inlineTag, "Query of SAPDataHome of SAP instance [%ld] failed", m_context->GetInstanceId());
        return -1;
    }
    if (home.empty()) {
        ORA_DEBUG(Ev(), c_inlineTag, "Failed to retrieve SAPDataHome from SAPInstance");
        return 0;
    }
    const std::string backupLock = home + c_sapBackupLock;
    const std::string logLock = home + c_sapLogLock;
    ORA_DEBUG_LVL(Ev(), c_inlineTag, 2, "SAP backup lock files [%s] [%s]", logLock, backupLock);
    ORA_DEBUG(Ev(), c_inlineTag, "Backup piece name=[%s]. Hook used by SAP Oracle command line.", sap_backup_filename);
    // For database "PRD" the mark is "PRD_b", and it may appear anywhere in the piece name, so
    // "xPRD_b01" also matches.
    const std::string prefix = std::string(dbName) + c_inlinePieceMark;
    // The log lock is only logged here; the result depends only on the backup lock and the piece
    // name.
    if (Present(backupLock) && std::string(sap_backup_filename).find(prefix) != std::string::npos) {
        ORA_DEBUG(Ev(), c_inlineTag, "log backup during the Data Backup ... setting logBackup=false fileNamePrefix=%s",
                  prefix);
        return 1;
    }
    return 0;
}
