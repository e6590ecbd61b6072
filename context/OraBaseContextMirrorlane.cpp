/*
 * Prepares a Mirrorlane restore, which brings a standby up to date from backups. When the restore
 * task asks for it, the context reads the standby-sync and baseline-job options, the destination
 * instance's last sync time and, from the site replication service, the last synchronised job. It
 * then asks the archive manager for the archive files from that time on and hands them, with the
 * OSC backup pieces, to the context. GetLastSyncedBkpJob serves only this path and also records
 * the replication id. The last sync time is stored in the context only when a synchronised job
 * exists, so that store decides the query's start time.
 */
#include "context/OraBaseContext.h"

#include <string>
#include <vector>

#include "appmgr/MirrorlaneReplication.h"
#include "appmgr/OracleInstance.h"
#include "armgr/ArMgrClientAPI.h"
#include "common/ArchDataTypes.h"
#include "common/LogWriter.h"
#include "common/RawEventArguments.h"
#include "common/ShownFormat.h"
#include "common/TaskOptionIds.h"
#include "context/ContextFailure.h"
#include "context/OperationFailures.h"
#include "event/EvEvent.h"
#include "jobmgr/EvRstTask.h"
#include "msg/App/MirrorlaneReplicationInfo.h"
#include "msg/KyEntities/SubtaskEntity.h"
#include "util/KyTime.h"

namespace {

using namespace taskopt::mirrorlane;
// Query kind set on the archive query only for an incremental synchronisation; a baseline run
// leaves m_queryKind untouched.
const int32_t c_querySync = 2;

// A synchronisation that could not read its state would apply another set of
// backups than the one the standby lacks (or none, and end as a success).
const OperationFailures c_mirror("OraBaseContext::QueryBackupPiecesForMirrorlane",
                                 "TAVError OraBaseContext::QueryBackupPiecesForMirrorlane()", ctxfail::c_restoreOption);

}  // namespace

// Returns success and does nothing when there is no restore task or the Mirrorlane option is off.
// Any option or property that fails to read ends the call with that error, before the archive
// query runs.
TAVError OraBaseContext::QueryBackupPiecesForMirrorlane()
{
    if (!m_rstTask)
        return TAVError::Success();
    bool mirrorlane = false;
    if (TAVError e =
            c_mirror.Read(m_rstTask->getBoolOption(c_optMirrorlane, mirrorlane, nullptr), "Mirrorlane restore");
        e.IsError())
        return e;
    if (!mirrorlane)
        return TAVError::Success();
    // From here the context stays in Mirrorlane mode, even if a later read fails and the call
    // returns an error.
    SetMirrorlaneFlag(true);
    bool standbySync = false;
    if (TAVError e =
            c_mirror.Read(m_rstTask->getBoolOption(c_optStandbySync, standbySync, nullptr), "standby synchronisation");
        e.IsError())
        return e;
    SetIsStandBySync(standbySync);
    uint64_t baselineJob = 0;
    if (TAVError e = c_mirror.Read(m_rstTask->getInt64Option(c_optBaselineJob, baselineJob, nullptr), "baseline job");
        e.IsError())
        return e;
    // The option is read as an unsigned 64-bit value and stored as a signed one.
    SetBaseLineJobIDForSync(static_cast<long long>(baselineJob));
    // Clears the eOptRestoreOption bit from m_options and marks the database to be opened
    // read-only for this restore.
    m_options &= ~static_cast<unsigned long>(eOptRestoreOption);
    SetOpenReadOnlyFlag(true);

    uint64_t dstInstanceId = 0;
    if (TAVError e = c_mirror.Read(m_rstTask->getDestInstanceId(dstInstanceId, nullptr), ctxfail::c_restoreTaskValue,
                                   "destination instance id");
        e.IsError())
        return e;
    uint64_t lastSyncTime = 0;
    // An id of 0 means the task names no destination instance; the last sync time then stays 0.
    if (dstInstanceId != 0) {
        OracleInstance destination(static_cast<long long>(dstInstanceId));
        if (TAVError e = c_mirror.Read(destination.getLastSyncTime(lastSyncTime, nullptr), ctxfail::c_instanceProperty,
                                       "getLastSyncTime");
            e.IsError())
            return e;
    }
    // No record makes a baseline restore; a query that failed makes nothing.
    long long syncedJobId = 0;
    // GetLastSyncedBkpJob answers c_syncQueryFailed for a failed service call, -1 for an empty
    // reply, and 0 with the job id otherwise. Only the first case stops here; the other two go on.
    if (GetLastSyncedBkpJob(syncedJobId) == c_syncQueryFailed)
        return c_mirror.Unread("Mirrorlane replication", "last synchronised job");
    ORA_DEBUG(Ev(), c_mirror.Tag(), "Mirrorlane Restore: last Sync Time [%lu], last synced backup jobid [%lld]",
              static_cast<unsigned long>(lastSyncTime), syncedJobId);
    // Without a synchronised job there is nothing to be incremental to: a baseline.
    if (syncedJobId != 0) {
        ORA_DEBUG(Ev(), c_mirror.Tag(), "This is an Incremental Mirrorlane Replication job");
        // Example: with job 120 synced and a last sync time of 5000, GetLastSyncJobTime later
        // feeds 5000 into m_fromTime. With no synced job, the time is not set here.
        SetLastSyncJobTime(static_cast<unsigned long>(lastSyncTime));
    }

    // Read only for the debug lines below.
    const int64_t now = KyGetTime();
    uint64_t copyPrec = 0;
    if (TAVError e = c_mirror.Read(m_rstTask->getCopyPrecedence(copyPrec, nullptr), ctxfail::c_restoreTaskValue,
                                   "copy precedence");
        e.IsError())
        return e;
    int64_t taskAppType = 0;
    if (TAVError e = c_mirror.Read(m_rstTask->getSrcAppType(taskAppType, nullptr), ctxfail::c_restoreTaskValue,
                                   "source application type");
        e.IsError())
        return e;
    ORA_LOG(3, c_mirror.Signature(), "Got Copy Precedence [%lu]", static_cast<unsigned long>(copyPrec));
    // Keeps the low 32 bits of the 64-bit option, taken as a signed int.
    m_copyPrec = static_cast<int>(static_cast<uint32_t>(copyPrec));

    GetArchFileListByTimeArgs_t query;
    query.m_appId = static_cast<int32_t>(GetSubclientId());
    query.m_clientId = static_cast<int32_t>(GetClientId());
    query.m_instanceId = static_cast<int32_t>(GetInstanceId());
    // The task's source application type wins; a value of 0 falls back to the context's own type.
    query.m_appType = static_cast<int32_t>(taskAppType != 0 ? taskAppType : GetAppType());
    query.m_copyPrecedence = m_copyPrec;
    query.m_value12 = 0;
    // The start of the time range is whatever last sync time the context holds.
    query.m_fromTime = static_cast<int64_t>(GetLastSyncJobTime());
    query.m_beforeTime = 0;
    query.m_dataType = archtype::c_logs;
    // A baseline asks only for log files. An incremental sync asks for every data type, using the
    // sync query kind.
    if (IsMirrorlaneIncrementalRestore()) {
        query.m_dataType = archtype::c_any;
        query.m_queryKind = c_querySync;
    }
    ORA_DEBUG(Ev(), c_mirror.Tag(),
              "getArchFileListByTime args:appId %d clientId %d  instanceId %d appType %d copyPrec %d time=%lu",
              query.m_appId, query.m_clientId, query.m_instanceId, query.m_appType, query.m_copyPrecedence,
              static_cast<unsigned long>(now));
    GetArchFileListByTimeRet_t answer;
    ArMgrClientAPI archiveManager;
    const int result = archiveManager.getArchFileListByTime(&query, &answer);
    // Result 1 means no matching files and is not an error; any result other than 0 or 1 fails the
    // call.
    if (result == 1)
        ORA_DEBUG(Ev(), c_mirror.Tag(), " no archFiles found for given criteria");
    if (result != 0)
        ORA_DEBUG(Ev(), c_mirror.Tag(), "getArchFileListByTime returned %d ", result);
    if (result != 0 && result != 1)
        return c_mirror.Failure(ORA_MAKE_STRING("getArchFileListByTime failed"));
    // An empty list still goes on: an empty file list is added, and GetOscBackupPieces runs with
    // the same start time.
    if (answer.m_files.empty())
        ORA_DEBUG(Ev(), c_mirror.Tag(), "Can not find any archivefile before time = %ld  RMAN restore will be excuted.",
                  static_cast<long>(now));
    AddArchFileListForSync(&answer.m_files);
    TAVError err = GetOscBackupPieces(static_cast<long>(GetLastSyncJobTime()));
    if (err.IsError())
        return TAVError(err, false);
    return TAVError::Success();
}

// Looks up the replication record of the current restore task; without a restore task the lookup
// uses task id 0. jobId is reset to 0 first, so every failure path leaves it 0.
int OraBaseContext::GetLastSyncedBkpJob(long long& jobId)
{
    typedef App::MirrorlaneReplicationInfo M;
    typedef KyEntities::SubtaskEntity S;
    const OperationFailures op("::GetLastSyncedBkpJob", "int OraBaseContext::GetLastSyncedBkpJob(long long&)");
    jobId = 0;
    const uint32_t taskId = m_rstTask ? m_rstTask->getTaskId() : 0;
    S subtask;
    subtask.setint64(S::c_taskIdField, S::c_taskIdTag, static_cast<int64_t>(taskId), S::c_classCheck, S::c_taskIdCheck);
    M request;
    request.setObjectAccessor(&subtask, M::c_subtaskField, M::c_subtaskTag, M::c_classCheck, M::c_subtaskCheck);
    std::vector<M> replies;
    std::string errorText;
    MirrorlaneReplication adapter;
    const int answer = adapter.getSiteReplication(request, replies, errorText, nullptr);
    if (answer != 0 || replies.empty()) {
        ORA_DEBUG(Ev(), op.Tag(), "Failed to get site replication info %s for task id %d", errorText,
                  static_cast<int>(taskId));
        // A failed call is kept apart from an empty reply, so the caller can stop on the first and
        // run a baseline on the second.
        return answer != 0 ? c_syncQueryFailed : -1;
    }
    // Only the first reply is used when several come back.
    const M& first = replies.front();
    jobId = first.getint64(M::c_lastSyncedJobTag, M::c_classCheck, M::c_lastSyncedJobCheck);
    const int64_t replicationId = first.getint64(M::c_replicationIdTag, M::c_classCheck, M::c_replicationIdCheck);
    ORA_DEBUG(
        Ev(), op.Tag(), "last restore time = %lu, replication id = %d  Last backup job id synced [%lld]",
        static_cast<unsigned long>(first.getint64(M::c_lastRestoreTimeTag, M::c_classCheck, M::c_lastRestoreTimeCheck)),
        static_cast<int32_t>(replicationId), jobId);
    // The replication id is stored only on success, with its 64-bit value cut to unsigned int.
    SetReplicationId(static_cast<unsigned int>(replicationId));
    return 0;
}
