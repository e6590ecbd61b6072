/*
 * Brings an Oracle context to a usable state for its job. Initialize allocates the property and
 * private data and, for a full call, sets the mode bits, object list and task object. It then sets
 * up the application manager objects, records the UTC offset and syncs registry keys, skipping
 * those three in Varnhub-less OSC disk backup mode. ReadClientHooks runs after SetJobModes because
 * it reads and clears the index-browse bit and overwrites the object list chosen there.
 * m_initialized is set only on full success, so a failed call leaves the full path to run again.
 */
#include "context/OraBaseContext.h"

#include <cstring>
#include <ctime>

#include "common/RawEventArguments.h"
#include "common/ShownFormat.h"
#include "context/OperationFailures.h"
#include "context/TuningValueBuffers.h"
#include "event/EvEvent.h"
#include "jobmgr/EvBkpTask.h"
#include "jobmgr/EvRstTask.h"
#include "registry/Registry.h"
#include "util/KyTime.h"

namespace {

const char* const c_objListDataBackup = "B F A F";
const char* const c_objListLogsBackup = "A F";

}  // namespace

TAVError OraBaseContext::Initialize(ContextInitType_t initType)
{
    const OperationFailures op("OraBaseContext::Initialize",
                               "virtual TAVError OraBaseContext::Initialize(ContextInitType_t)");
    SetInitType(initType);
    AllocateOracleProp();
    // Private data is allocated only until an initialization has completed.
    if (!m_initialized)
        AllocateContextPrivate();

    if (GetJobId() != 0) {
        Ev().setJobId(static_cast<uint64_t>(GetJobId()));
        ORA_DEBUG(Ev(), op.Tag(), "request for job: %lld", GetJobId());
    }

    // A basic call marks the context initialized only for command-line or executable jobs. For
    // other jobs a later full call still runs the setup.
    if (initType == eContextInitBasic || m_restoreObjectsLoaded || m_initialized) {
        ORA_DEBUG_LVL(Ev(), op.Tag(), 3, "context initialize basic or already done");
        if (GetJobMode() & (eJmCommandLine | eJmExecutableMode))
            m_initialized = true;
        return TAVError::Success();
    }

    m_regSectionName = GetSectionName(static_cast<uint32_t>(GetAppType()));
    SetJobModes();
    InitTaskObj();

    if (!IsVarnhubLessOscDiskBackupMode()) {
        TAVError err = InitAppMgrObjects();
        if (err.IsError()) {
            ORA_DEBUG(Ev(), op.Tag(), "app manager objects initialize failed");
            return TAVError(err, false);
        }
        RecordUtcOffset();
        err = SyncRegKeysFromVarnhubToClient();
        if (err.IsError())
            return TAVError(err, false);
    }

    ReadClientHooks();
    m_initialized = true;
    return TAVError::Success();
}

void OraBaseContext::RecordUtcOffset()
{
    const time_t now = static_cast<time_t>(KyGetTime());
    struct tm utc;
    std::memset(&utc, 0, sizeof(utc));
    gmtime_r(&now, &utc);
    // The UTC wall-clock time read back as local time lies exactly the offset
    // away from now; the daylight-saving rule is left to mktime.
    utc.tm_isdst = -1;
    // Example: at UTC+2 the local clock shows the UTC reading two hours before now, so asLocal is
    // now minus 7200 and m_utcOffset is 7200. Zones west of UTC give a negative offset.
    const time_t asLocal = mktime(&utc);
    m_utcOffset = static_cast<long long>(now) - static_cast<long long>(asLocal);
}

int OraBaseContext::SetJobModes()
{
    // Bits are derived in order, so a preview removes the index-browse and list-objects bits that
    // backup or restore added above.
    unsigned long long mode = GetJobMode();
    if (mode & eJmBackup)
        mode |= eJmListing | eJmIndexBrowse;
    if (mode & (eJmBackup | eJmRestore))
        mode |= eJmRun;
    if ((mode & eJmRestore) && (mode & eJmDataRestorePhase) && !(mode & eJmTableRestore))
        mode |= eJmListing | eJmListObjects;
    if (mode & eJmPreview)
        mode &= ~(eJmIndexBrowse | eJmListObjects);
    SetJobMode(mode);

    // The first matching branch picks the list. A backup's index browse gives "B F A F" outside
    // the logs phase and "A F" in it, and with no matching bit the data list is the default.
    if ((mode & eJmIndexBrowse) && !(mode & eJmLogsPhase))
        m_oraObjNameList = c_objListDataBackup;
    else if (mode & eJmIndexBrowse)
        m_oraObjNameList = c_objListLogsBackup;
    else if (mode & eJmListObjects)
        m_oraObjNameList = GetObjectListToBrowse();
    else if (mode & (eJmCtrlRestorePhase | eJmPreview))
        m_oraObjNameList = c_objListBrowseOnly;
    else if (mode & eJmSnapClone)
        m_oraObjNameList.clear();
    else
        m_oraObjNameList = c_objListDataBackup;

    ORA_DEBUG(Ev(), "OraBaseContext::setJobModes", "m_oraObjNameList = [%s]", m_oraObjNameList);

    // Read again after SetJobMode. For a snap clone this clears the list whichever branch chose it
    // and drops list-objects.
    if (GetJobMode() & eJmSnapClone) {
        m_oraObjNameList.clear();
        RemoveJobMode(eJmListObjects);
    }
    ORA_DEBUG_LVL(Ev(), "OraBaseContext::setJobModes", 3, "JobMode=0x%llX", GetJobMode());
    return 0;
}

int OraBaseContext::ReadClientHooks()
{
    const unsigned long long mode = GetJobMode();
    // Only a non-command-line index browse outside the logs phase and outside snapshot jobs can be
    // switched off by the registry.
    if ((mode & eJmCommandLine) || !(mode & eJmIndexBrowse) || (mode & eJmLogsPhase) || (mode & eJmSnapshot))
        return 0;

    char value[tuningbuf::c_skipBackupBrowse];
    std::memset(value, 0, sizeof(value));
    // The buffer is zeroed first, so a failed or empty read leaves value[0] zero and nothing
    // changes. Only a value starting with y or Y takes effect.
    if (GetRegistryItemValue(tuningkey::c_skipBackupBrowse, value, sizeof(value), nullptr, false,
                             m_regSectionName.c_str()) == 0 &&
        (value[0] == 'y' || value[0] == 'Y')) {
        m_oraObjNameList = c_objListBrowseOnly;
        RemoveJobMode(eJmIndexBrowse);
        ORA_DEBUG(Ev(), "OraBaseContext::ReadClientHooks",
                  "Registry key sSKIPBACKUPBROWSE is set to [%s]. Updating m_oraObjNameList to [%s]", value,
                  m_oraObjNameList);
    }
    return 0;
}

TAVError OraBaseContext::InitTaskObj()
{
    const OperationFailures op("OraBaseContext::InitTaskObj", "TAVError OraBaseContext::InitTaskObj()");
    const unsigned long long mode = GetJobMode();

    if (!(mode & (eJmBackup | eJmDiscover | eJmRestore))) {
        ORA_DEBUG_LVL(Ev(), op.Tag(), 5, "no task objects initialized");
        return TAVError::Success();
    }

    // Backup is tested before restore, so a job with both bits gets only a backup task. A backup
    // task is replaced on every call, while a restore task is created only when none exists.
    if (mode & eJmBackup) {
        const unsigned long long subTaskId = Priv().m_subTaskId;
        // A logs-phase OSC disk backup with a sub-task id gets a task keyed by that id XORed with
        // the subclient id, with flag 1. Any other backup uses the job id and 0.
        const bool subTaskJob = (mode & eJmOscDiskBackup) && (mode & eJmLogsPhase) && subTaskId != 0;
        ORA_DEBUG_LVL(Ev(), op.Tag(), 3, "creating backup task mgr object for %lld  %d",
                      subTaskJob ? static_cast<long long>(subTaskId) : GetJobId(), subTaskJob ? 1 : 0);
        if (subTaskJob)
            m_bkpTask.reset(new EvBkpTask(subTaskId ^ static_cast<unsigned long long>(GetSubclientId()), 1, nullptr));
        else
            m_bkpTask.reset(new EvBkpTask(static_cast<uint64_t>(GetJobId()), 0, nullptr));
        return TAVError::Success();
    }

    if (mode & eJmRestore) {
        ORA_DEBUG(Ev(), op.Tag(), "creating restore task mgr object for %lld", GetJobId());
        if (!m_rstTask)
            m_rstTask.reset(new EvRstTask(static_cast<uint64_t>(GetJobId()), 0, nullptr, false));
        return TAVError::Success();
    }

    ORA_DEBUG_LVL(Ev(), op.Tag(), 5, "no task objects initialized for discover");
    return TAVError::Success();
}

TAVError OraBaseContext::InitAppMgrObjects()
{
    ORA_DEBUG_LVL(Ev(), "OraBaseContext::initAppMgrObj", 5, "AppMgr init...");
    const unsigned long long mode = GetJobMode();

    // Restore, or a SAP HANA snap clone, takes the restore path ahead of every other bit.
    if ((mode & eJmRestore) ||
        ((mode & eJmSnapClone) && static_cast<unsigned long long>(GetAppType()) == KY_APPTYPE_SAP_HANA)) {
        TAVError err = InitAppMgrForRestore();
        if (err.IsError())
            return TAVError(err, false);
        // Fails only on state it could not read: a synchronisation without it
        // would apply the wrong backups.
        err = QueryBackupPiecesForMirrorlane();
        if (err.IsError())
            return TAVError(err, false);
        return TAVError::Success();
    }

    // Cross-check and clone cleanup return their init result as is, with no backup setup.
    if (mode & (eJmCrossCheck | eJmCloneCleanup))
        return InitAppMgrForCrossCheckORCloneClean();

    TAVError err = InitAppMgrForBackup();
    if (err.IsError())
        return TAVError(err, false);
    // Backup options are fetched only for backup jobs. Other jobs reaching here, such as
    // discovery, get the backup init alone.
    if (mode & eJmBackup) {
        err = FetchBackupOptions();
        if (err.IsError())
            return TAVError(err, false);
    }
    return TAVError::Success();
}
