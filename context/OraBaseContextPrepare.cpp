/*
 * Prepares the base context after initialization by choosing the session server mode and then
 * running the restore or the backup preparation chain. Restore jobs check the user selection, find
 * instances, load the destination unless the job is a snapshot clone, fetch options and streams,
 * and verify revert prerequisites. Backup jobs may take the light-out mutex, then load the
 * instance and set up restart state. Each step's error is returned at once, so later steps run
 * only after earlier ones succeeded. Afterwards the container-database flag is refreshed, and
 * image copy backups of non-container databases gain table browse mode.
 */
#include "context/OraBaseContext.h"

#include "appmgr/OracleInstance.h"
#include "common/LogWriter.h"
#include "common/MakeString.h"
#include "common/RawEventArguments.h"
#include "common/ShownFormat.h"
#include "context/ContextFailure.h"
#include "context/OperationFailures.h"
#include "event/EvEvent.h"
#include "info/KYPlatformInfo.h"

namespace {

const char* const c_sessionServerKey = "nDisableKYSessionServerMode";

}  // namespace

TAVError OraBaseContext::PrepareBaseContext()
{
    const OperationFailures op("OraBaseContext::PrepareBaseContext", "TAVError OraBaseContext::PrepareBaseContext()",
                               ctxfail::c_instanceProperty);

    if (!m_initialized)
        return op.Unreported(ORA_MAKE_STRING("Context not initialized but PrepareContext called"));

    // A missing value keeps the preset: the session server stays disabled.
    // The registry answers a failed read as a missing one, and the preset is
    // the mode a job runs in without the setting, so nothing is failed here.
    uint64_t disableSessionServer = 1;
    KYPlatformInfo platform;
    platform.getNumber(m_regSectionName, c_sessionServerKey, disableSessionServer);
    // Only a stored zero turns the session server on, and even then not for the SAP Oracle app
    // type; any other number, such as 1 or 2, just logs the value.
    if (disableSessionServer == 0) {
        if (GetAppType() != KY_APPTYPE_SAP_ORACLE)
            SetKySessionServerMode(true);
    } else {
        ORA_DEBUG(Ev(), op.Tag(), "nDisableKYSessionServerMode key = %lu\n",
                  static_cast<unsigned long>(disableSessionServer));
    }

    const unsigned long long mode = GetJobMode();
    if (mode & eJmRestore) {
        TAVError err = CheckForUserSelectionBasedRestore();
        if (err.IsError())
            return TAVError(err, false);
        err = FindRestoreInstances();
        if (err.IsError())
            return TAVError(err, false);
        if (!(GetJobMode() & eJmSnapClone)) {
            ORA_DEBUG(Ev(), op.Tag(), "Src Instance %ld Dest Instance %ld", GetInstanceId(), m_dstInstanceId);
            ORA_DEBUG(Ev(), op.Tag(), "Loading destination instance... ");
            err = LoadInstance();
            if (err.IsError())
                return TAVError(err, false);
        } else {
            ORA_DEBUG(Ev(), op.Tag(),
                      "Src Instance %ld; This is a clone job or table restore- not looking for destination instance",
                      GetInstanceId());
        }
        err = FetchRestoreOptions();
        if (err.IsError())
            return TAVError(err, false);
        err = GetRestoreStreams();
        if (err.IsError())
            return TAVError(err, false);
        // A revert restore passes only when the job is a snapshot job whose snapshot kind is the
        // snapshot itself; otherwise it fails after options and streams were already loaded.
        if (IsRevert() && !((GetJobMode() & eJmSnapshot) && m_snapshotKind == c_snapKindItself))
            return op.Failure(ORA_MAKE_STRING("Could not find SNAP job for revert restore operation"));
    } else {
        TAVError err;
        if (m_lightOutBackup) {
            err = LockLightOutMutex();
            if (err.IsError())
                return TAVError(err, false);
        }
        ORA_DEBUG(Ev(), op.Tag(), "load backup instances");
        err = LoadInstance();
        if (err.IsError())
            return TAVError(err, false);
        err = InitializeBkpRestart();
        if (err.IsError())
            return TAVError(err, false);
        if (GetJobMode() & eJmSnapshot)
            InitSnapIndexType();
    }

    // Without an Oracle instance object the database counts as no container
    // database; with one whose flag could not be read it counts as nothing.
    if (OracleInstance* oracle = GetOracleInstance()) {
        // Read into a local copy so m_isCdb changes only after a successful read.
        bool cdb = m_isCdb;
        if (TAVError e = op.Read(oracle->getCDBInstance(cdb, nullptr), "getCDBInstance"); e.IsError())
            return e;
        m_isCdb = cdb;
    }
    // A non-container image copy backup gains table browse mode; container databases do not gain
    // it here.
    if ((GetJobMode() & eJmBackup) && !m_isCdb && IsImageCopyBkp()) {
        ORA_LOG(0, op.Signature(), " Image Copy backups do TableBrowse backup");
        AddJobMode(eJmTableBrowse);
    }
    return TAVError::Success();
}
