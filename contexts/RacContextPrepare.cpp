/*
 * Prepares a RAC job context in stages: the base context first, then a restore or a backup
 * preparation chosen by the job-mode bits, then the command-line arguments. Backup preparation
 * reads the subclient's light-out, validate and stream settings, sets up the resource utility and
 * loads the subclient's RAC nodes; for a backup it also filters them and fetches their streams.
 * Restore preparation reads the destination database names, loads the restore nodes and sums their
 * allocated streams into the job's stream count. ReserveResources hands the loaded nodes to the
 * resource utility for reservation.
 */
#include "contexts/RacContext.h"

#include <cstdint>

#include "appmgr/OracleBackpack.h"
#include "appmgr/OracleInstance.h"
#include "common/MakeString.h"
#include "common/OracleProp_t.h"
#include "common/ShownFormat.h"
#include "context/ContextFailure.h"
#include "context/OperationFailures.h"

namespace {

// Unit name passed to every OperationFailures in these methods; it tags the failures they report.
const char* const c_unit = "RacContextPrepare";
// Format for a summed stream count outside the int range; %lld takes the 64-bit sum cast to long
// long.
const char* const c_streamSumTooLarge =
    "Allocated streams of the RAC nodes add up to %lld, which a stream count cannot hold";

}  // namespace

TAVError RacContext::PrepareContext()
{
    // Base preparation must succeed first; on failure it is returned wrapped as TAVError(err,
    // false) and nothing else is prepared.
    TAVError err = PrepareBaseContext();
    if (err.IsError())
        return TAVError(err, false);
    // Restore wins over the other bits: any mode with eJmRestore takes the restore path. A script
    // cross-check without restore skips both preparations and goes straight to the command-line
    // arguments.
    const unsigned long long mode = GetJobMode();
    if (mode & eJmRestore)
        err = PrepareRacContextForRestore();
    else if (!(mode & eJmScriptCrossCheck))
        err = PrepareRacContextForBackup();
    if (err.IsError())
        return TAVError(err, false);
    FillCommandLineArgs();
    return TAVError::Success();
}

TAVError RacContext::PrepareRacContextForBackup()
{
    const OperationFailures op("RacContext::PrepareRacContextForBackup",
                               "TAVError RacContext::PrepareRacContextForBackup()", ctxfail::c_subclientOption, c_unit);
    const unsigned long long mode = GetJobMode();
    OracleBackpack* subclient = GetOracleBackpack();

    // Light-out and validate are read only for a backup with a subclient. m_lightOutBackup is the
    // value passed in and is overwritten only after a successful read. A nonzero validate sets
    // m_validate, but a zero one leaves an earlier true in place.
    if ((mode & eJmBackup) && subclient) {
        bool lightOut = m_lightOutBackup;
        if (TAVError e = op.Read(subclient->getLightOutScript(lightOut), "getLightOutScript"); e.IsError())
            return e;
        m_lightOutBackup = lightOut;
        int validate = 0;
        if (TAVError e = op.Read(subclient->GetValidate(validate), "GetValidate"); e.IsError())
            return e;
        if (validate != 0)
            m_validate = true;
    }
    // Agent-readiness jobs need no stream counts. Any other mode fails here when there is no
    // subclient, so the log-stream call below never runs on a null subclient.
    if (!(mode & eJmAgentReadiness)) {
        if (!subclient || subclient->getDataBackupStreams(m_dataStreams) != 0)
            return op.Failure(ORA_MAKE_STRING("Error gettign data backup streams from Varnhub"));
        if (subclient->getLogBackupStreams(m_logStreams) != 0)
            return op.Failure(ORA_MAKE_STRING("Error gettign log backup streams from Varnhub"));
    }
    // The resource utility is set up before the nodes are loaded. Filtering and stream fetching
    // follow only for a backup, so other modes stop after loading.
    TAVError err = InitResourceUtil();
    if (err.IsError())
        return TAVError(err, false);
    err = LoadSubclientInstances();
    if (err.IsError())
        return TAVError(err, false);
    if (mode & eJmBackup) {
        err = FilterUnSelectedInstances();
        if (err.IsError())
            return TAVError(err, false);
        err = GetBackupStreams();
        if (err.IsError())
            return TAVError(err, false);
    }
    return TAVError::Success();
}

TAVError RacContext::PrepareRacContextForRestore()
{
    const OperationFailures op("RacContext::PrepareRacContextForRestore",
                               "TAVError RacContext::PrepareRacContextForRestore()", ctxfail::c_instanceProperty,
                               c_unit);
    const unsigned long long mode = GetJobMode();
    // In neither a control-file nor a data restore phase, the destination instance id becomes this
    // job's own instance id.
    const bool controlRestore = (mode & eJmCtrlRestorePhase) != 0;
    if (!controlRestore && !(mode & eJmDataRestorePhase))
        m_dstInstanceId = GetInstanceId();
    AllocateOracleProp();
    // Names are read only when there is a destination instance. An empty unique name falls back to
    // the database name, so ORCL with no unique name gives ORCL for both.
    if (m_dstInstance) {
        if (TAVError e = op.Read(m_dstInstance->getDatabaseName(m_oraProp->m_dbName), "getDatabaseName"); e.IsError())
            return e;
        if (TAVError e = op.Read(m_dstInstance->getDBUniqueName(m_oraProp->m_uniqueDbName), "getDBUniqueName");
            e.IsError())
            return e;
        if (m_oraProp->m_uniqueDbName.empty())
            m_oraProp->m_uniqueDbName = m_oraProp->m_dbName;
    }
    TAVError err = LoadRestoreInstances();
    if (err.IsError())
        return TAVError(err, false);
    // The sum also sets the job's streams through SetStreams; a control-file restore then
    // overrides this with a single stream and the instance object types.
    int total = 0;
    err = GetTotalAllocatedStreams(total);
    if (err.IsError())
        return TAVError(err, false);
    if (controlRestore) {
        SetStreams(1);
        m_objectTypes = c_instanceObjectTypes;
    }
    return TAVError::Success();
}

TAVError RacContext::GetTotalAllocatedStreams(int& total)
{
    const OperationFailures op("RacContext::GetTotalAllocatedStreams",
                               "TAVError RacContext::GetTotalAllocatedStreams(int&)", nullptr, c_unit);
    total = 0;
    // Nodes are loaded on demand, with the loader chosen by the restore bit, so callers need not
    // load them first.
    if (!m_instancesLoaded) {
        TAVError err = (GetJobMode() & eJmRestore) ? LoadRestoreInstances() : LoadSubclientInstances();
        if (err.IsError())
            return TAVError(err, false);
    }
    // Added up in 64 bits: each node's count fits the job's stream count,
    // their sum need not.
    int64_t sum = 0;
    for (const KyOracleRacInstance& node : m_racInstances)
        sum += node.GetAllocatedStream();
    // A sum outside the int range fails instead of wrapping: two nodes of 2,000,000,000 streams
    // each sum to 4,000,000,000, which is above INT32_MAX.
    if (sum > INT32_MAX || sum < INT32_MIN)
        return op.Failure(ORA_MAKE_STRING(c_streamSumTooLarge, static_cast<long long>(sum)));
    // The job's stream count is set only on success; on failure total stays 0.
    total = static_cast<int>(sum);
    SetStreams(total);
    return TAVError::Success();
}

// The data and log totals are both the allocated-stream sum; the phase makes no difference here.
TAVError RacContext::GetTotalDataStreams(int& streams) { return GetTotalAllocatedStreams(streams); }

TAVError RacContext::GetTotalLogStreams(int& streams) { return GetTotalAllocatedStreams(streams); }

// The sum is computed for its SetStreams effect; the count itself is not returned.
TAVError RacContext::GetRestoreStreams()
{
    int total = 0;
    return GetTotalAllocatedStreams(total);
}

TAVError RacContext::ReserveResources()
{
    const OperationFailures op("RacContext::ReserveResources", "TAVError RacContext::ReserveResources()", nullptr,
                               c_unit);
    EvMessageContainer message;
    // Without a resource utility, or when reservation fails with any message other than the
    // missing data mover, the failure is reported from the container's message.
    if (m_resourceUtil) {
        m_resourceUtil->SetParams(GetApplicationId(), GetOracleInstance());
        // A real reservation, not a preview.
        const bool preview = false;
        if (m_resourceUtil->DoReservation(m_racInstances, message, preview) == 0)
            return TAVError::Success();
        // No node of a snapshot job has the data mover: the job goes on unreserved.
        if (message.GetMessageID() == RacResourceUtil::c_msgNoDataMover)
            return TAVError::Success();
    }
    return op.Message(message, "DoReservation failed");
}
