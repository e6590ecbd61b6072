/*
 * Loads the restore side of the context from the job's restore task. InitAppMgrForRestore reads
 * the source ids in a fixed order and replaces the client object with the source client before
 * creating the instance object. It then takes the context's client names from the destination
 * client, reads the server host name, and finally sets sync-restore, extended-option, read-only
 * and snapshot state. Each task read goes through c_load.Read, and each refusal goes through
 * Refuse, which carries the caller's line. IsAllowSyncRestore wraps CheckSyncRestoreAllowed and
 * drops its error.
 */
#include "context/OraBaseContext.h"
#include "context/ContextNumbers.h"
#include "context/OperationFailures.h"

#include <cstdlib>
#include <cstring>
#include <string>

#include "appmgr/KYClient.h"
#include "common/LogWriter.h"
#include "common/MakeString.h"
#include "common/RawEventArguments.h"
#include "common/ShownFormat.h"
#include "common/TaskOptionIds.h"
#include "context/ContextFailure.h"
#include "event/EvEvent.h"
#include "info/KYPI_Dunmere.h"
#include "jobmgr/EvRstTask.h"
#include "oracle/OraHelpers.h"
#include "registry/Registry.h"

namespace {

using namespace taskopt::restore;
// Registry value name: a value starting with y or Y turns on opening read-only.
const char* const c_openReadOnlyKey = "sOpenReadOnly";

using ctxfail::c_restoreOption;
using ctxfail::c_restoreTaskValue;

// An identifier the task does not hold keeps its preset and the checks below
// judge it; one whose query failed would restore the wrong thing (a subclient
// id of 0 goes on as "-a 1:0").
const OperationFailures c_load("OraBaseContext::InitAppMgrForRestore",
                               "TAVError OraBaseContext::InitAppMgrForRestore()", c_restoreTaskValue);

// __builtin_LINE as a default argument gives the caller's line, so each refusal reports where it
// was raised.
TAVError Refuse(const char* text, int line = __builtin_LINE())
{
    return c_load.Failure(ORA_MAKE_STRING("%s", text), line);
}

}  // namespace

TAVError OraBaseContext::InitAppMgrForRestore()
{
    // A job mode can ask for the restore side without the initialisation
    // having opened a restore task (a snapshot clone without the restore bit).
    if (!m_rstTask)
        return Refuse("No restore task was opened for the job");

    // The current id is the preset: when the task does not hold a source id, the preset is written
    // back unchanged.
    int64_t value = GetFendralId();
    if (TAVError e = c_load.Read(m_rstTask->getSrcFendralId(value, nullptr), "source Fendral id"); e.IsError())
        return e;
    SetFendralId(static_cast<long>(value));
    // An app type that is already set wins over the task's.
    if (GetAppType() == 0) {
        int64_t appType = 0;
        if (TAVError e = c_load.Read(m_rstTask->getSrcAppType(appType, nullptr), "source application type");
            e.IsError())
            return e;
        SetAppType(static_cast<KYAppType>(static_cast<uint32_t>(appType)));
    }
    int64_t subclientId = 0;
    if (TAVError e = c_load.Read(m_rstTask->getSubclientId(subclientId, nullptr), "subclient id"); e.IsError())
        return e;
    SetSubclientId(static_cast<long>(subclientId));

    int64_t srcClientId = 0;
    if (TAVError e = c_load.Read(m_rstTask->getSrcClientId(srcClientId, nullptr), "source client id"); e.IsError())
        return e;
    SetClientId(static_cast<unsigned int>(srcClientId));
    // Ids of 0 or below are refused after the read, so a source client id the task does not hold
    // (left at 0) also ends the restore here.
    if (srcClientId <= 0)
        return Refuse("Got invalid source CLIENT ID from Task Manager");
    ORA_DEBUG_LVL(Ev(), c_load.Tag(), 3, " source clientId = %u", GetClientId());
    ReplaceClient(new KYClient(static_cast<unsigned long long>(GetClientId())));

    value = GetInstanceId();
    if (TAVError e = c_load.Read(m_rstTask->getSrcInstanceId(value, nullptr), "source instance id"); e.IsError())
        return e;
    SetInstanceId(static_cast<long>(value));
    // Here the preset is GetInstanceId, so a task without the value passes only if the context
    // already held a positive id.
    if (GetInstanceId() <= 0)
        return Refuse("Got Invalid InstanceId received from Varnhub");
    CreateInstanceObject();
    // An empty m_instance after CreateInstanceObject is the failure sign tested here.
    if (!m_instance)
        return Refuse("creating instance object failed, perhaps insufficient memory");

    int64_t dstClientId = 0;
    if (TAVError e = c_load.Read(m_rstTask->getDestClientId(dstClientId, nullptr), "destination client id");
        e.IsError())
        return e;
    m_dstClientId = static_cast<long>(dstClientId);
    if (m_dstClientId <= 0)
        return Refuse("Invalid destination clientId received from Varnhub");
    ORA_DEBUG_LVL(Ev(), c_load.Tag(), 3, " destination client Id = %ld", m_dstClientId);
    m_dstClient.reset(new KYClient(static_cast<unsigned long long>(m_dstClientId)));

    // In a restore the context's client names are the destination's.
    if (m_dstClient->lookup(nullptr) != 0)
        return Refuse("client lookup failed ");
    if (m_dstClient->getClientName(m_clientName, nullptr) != 0 || m_clientName.empty())
        return Refuse("client lookup failed for short name");
    if (m_dstClient->getNetworkHostname(m_clientHostName, nullptr) != 0 || m_clientHostName.empty())
        return Refuse("client lookup failed for network hostname");
    if (m_dstClient->getNetworkHostnameMangled(m_clientHostnameMangled, nullptr) != 0 ||
        m_clientHostnameMangled.empty())
        return Refuse("client lookup failed for network mangled hostname");
    KYPI_Dunmere platform;
    const char* vhHost = platform.getVarnhubHostName();
    if (!vhHost)
        return Refuse("failed lookup Varnhub hostname");
    m_vhHostName = vhHost;
    ORA_DEBUG_LVL(Ev(), c_load.Tag(), 3,
                  "m_clientName = [%s] m_clientHostName = [%s]m_clientHostNameMangled = [%s] m_vhHostName = [%s]",
                  m_clientName, m_clientHostName, m_clientHostnameMangled, m_vhHostName);

    bool syncAllowed = false;
    TAVError err = CheckSyncRestoreAllowed(syncAllowed);
    if (err.IsError())
        return TAVError(err, false);
    uint64_t syncJobId = 0;
    // Sync restore needs both the option check and a job id found in the registry for this app
    // type.
    if (syncAllowed && GetSyncJobIDFromReg(syncJobId, GetAppType())) {
        ORA_DEBUG(Ev(), c_load.Tag(), "Sync restore is enabled. Last backup job ID [%lld]",
                  static_cast<long long>(syncJobId));
        SetSyncRestoreFlag(true);
        SetLastSyncJobID(syncJobId);
    }

    err = CheckForOracleExtendedOptions();
    if (err.IsError()) {
        ORA_DEBUG(Ev(), c_load.Tag(), "Failed to check for PDB Clone option");
        return TAVError(err, false);
    }

    char openReadOnly[1024];
    std::memset(openReadOnly, 0, sizeof(openReadOnly));
    if (GetRegistryItemValue(c_openReadOnlyKey, openReadOnly, sizeof(openReadOnly), nullptr, false,
                             m_regSectionName.c_str()) == 0 &&
        (openReadOnly[0] == 'y' || openReadOnly[0] == 'Y'))
        SetOpenReadOnlyFlag(true);

    // The snapshot lookup runs only on full initialisation; other init types leave
    // m_restoreObjectsLoaded and the snapshot job mode untouched.
    if (GetInitType() == eContextInitFull) {
        err = CheckForSnapRestore();
        if (err.IsError())
            ORA_DEBUG(Ev(), c_load.Tag(), "Checking for snap restore did not succeed: %s", err.GetShownError());
        // Finding no snapshot is only logged: the restore reads its backup as
        // usual. A reported failure is a read that failed, and the restore
        // would not read what was chosen.
        if (err.IsError() && err.IsSetJPR())
            return TAVError(err, false);
        m_restoreObjectsLoaded = true;
        if (m_snapRestoreFound) {
            AddJobMode(eJmSnapshot);
            // The first snapshot job id becomes the job's own; an empty list keeps the snapshot
            // mode but sets no id.
            if (!m_snapJobIds.empty())
                SetSnapJobId(m_snapJobIds.front());
        }
    }
    return TAVError::Success();
}

bool OraBaseContext::IsAllowSyncRestore()
{
    bool allowed = false;
    // The error is dropped: the callee resets allowed to false first, so a failed read answers
    // false.
    CheckSyncRestoreAllowed(allowed);
    return allowed;
}

TAVError OraBaseContext::CheckSyncRestoreAllowed(bool& allowed)
{
    const OperationFailures op("OraBaseContext::CheckSyncRestoreAllowed",
                               "TAVError OraBaseContext::CheckSyncRestoreAllowed(bool&)", c_restoreOption);
    allowed = false;
    const unsigned long long mode = GetJobMode();
    // Only a data-restore phase without the control-file phase, and with a task, can be a sync
    // restore; anything else answers false with success.
    if (!(mode & eJmDataRestorePhase) || (mode & eJmCtrlRestorePhase) || !m_rstTask)
        return TAVError::Success();
    int32_t restoreData = 0;
    if (TAVError e = op.Read(m_rstTask->getIntOption(c_optRestoreData, restoreData, nullptr), "ORACLEOPT_RESTORE_DATA");
        e.IsError())
        return e;
    std::string recover;
    if (TAVError e = op.Read(m_rstTask->getStringOption(c_optRecover, recover, nullptr), "ORACLERSTOPTION_RECOVER");
        e.IsError())
        return e;
    // Example: restoreData 0 with recover text 1 allows a sync restore, while restoreData 1 never
    // does.
    allowed = restoreData != 1 && ctxnum::AtoL(recover) == 1;
    return TAVError::Success();
}

TAVError OraBaseContext::CheckForOracleExtendedOptions()
{
    const OperationFailures op("OraBaseContext::CheckForOracleExtendedOptions",
                               "TAVError OraBaseContext::CheckForOracleExtendedOptions()");
    // A stored 0 means not yet read, so the task is asked again on each call until a non-zero
    // value is stored.
    if ((GetJobMode() & eJmRestore) && Priv().m_extendedRestoreOptions == 0 && m_rstTask) {
        uint64_t options = 0;
        // Reported: the job ends here, and the job manager is told why.
        if (m_rstTask->getInt64Option(c_optExtendedOptions, options, nullptr) != 0)
            return op.Failure(ORA_MAKE_STRING("Failed to retrieve extended option. Please check the logs"));
        Priv().m_extendedRestoreOptions = options;
    }
    if (IsPDBClone())
        ORA_LOG(1, op.Signature(), "PDB clone job");
    return TAVError::Success();
}
