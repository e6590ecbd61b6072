/*
 * Decides whether an Oracle restore reads a snapshot backup or takes the ordinary RMAN path, and
 * records the chosen snapshot jobs, snapshot kind and copy on the context. CheckForSnapRestore
 * first asks CheckSnapCheckNeeded whether the restore's options call for detection. It then builds
 * one archive-manager query that SnapDataPhase and SnapLogsPhase refine in turn. The data phase
 * runs only for data or sync restores: it walks back from the restore time to a decisive data
 * archive file and hands that file to RecordSnapCandidate. The logs phase lists log archive files
 * across all subclients, and WalkSnapLogs adds their snapshot jobs; both phases share the SnapRun
 * state, the query and the result list, so the data phase must come first.
 * CheckForUserSelectionBasedRestore reads the recorded snapshot kind, so it gives a meaningful
 * answer only after detection has run.
 */
#include "context/OraBaseContext.h"

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <string>
#include <unordered_set>
#include <utility>
#include <vector>

#include "appmgr/ApplicationId.h"
#include "appmgr/Subclient.h"
#include "armgr/ArMgrClientAPI.h"
#include "common/ArchDataTypes.h"
#include "common/LogWriter.h"
#include "common/MakeString.h"
#include "common/RawEventArguments.h"
#include "common/ShownFormat.h"
#include "common/TaskOptionIds.h"
#include "context/ContextFailure.h"
#include "context/ContextNumbers.h"
#include "context/OperationFailures.h"
#include "context/TuningValueBuffers.h"
#include "event/EvEvent.h"
#include "index/IndexingV2.h"
#include "jobmgr/CJobClientHelper.h"
#include "jobmgr/EvRstTask.h"
#include "msg/JobManager/JobInfo.h"
#include "registry/Registry.h"
#include "util/KyTime.h"

namespace {

// Restore options.
using namespace taskopt::restore;
using namespace taskopt::snapshot;

// Values of the restore point kind option. Any other kind, zero included, leaves the restore time
// at zero, and CheckForSnapRestore then sets it to the current time.
const int32_t c_restorePointByTime = 1;
const int32_t c_restorePointByTag = 2;
// Values compared with the log range kind and the recover point kind in ReadLogsBeforeTime; only
// these values make it read an end time or a recover time.
const int c_logRangeByTime = 2;
const int c_recoverToTime = 1;

// Query kinds set on the archive file query of a clone restore: the first in the data phase, the
// second in the logs phase.
const int32_t c_queryKindCloneData = 8;
const int32_t c_queryKindCloneLogs = 5;
// Subclient id the logs phase sends so that log archive files of every subclient are listed.
const int32_t c_allSubclients = -1;
// Snap engine type for which RecordSnapCandidate runs the app-aware backup check.
const uint64_t c_appAwareSnapEngine = 48;

// A readable value whose first character is y or Y keeps the restore's copy precedence for the
// logs query; any other readable value sets the default.
const char* const c_copyPrecCloneRecoveryKey = "sUSE_COPYPREC_CLONE_RECOVERY";

const char* const c_noArchFiles = "No arch files found for given criteria";
const char* const c_queryFailed = "getArchFileListByTime failed";

// Each pass that skips a job moves the restore time to just before that job;
// a server that keeps answering the same job must not keep the restore busy.
const int c_maxDataPasses = 100;

// User-selection check of restore preparation.
const char* const c_restoreFromSnapCopy = "Performing restore from Snap backup copy.";

// An archive file counts as part of a snapshot when any one of its snap data, snap copy or source
// snap job fields is nonzero.
bool HasSnapMarker(const ArchFileListByTimeElement_t& entry)
{
    return entry.m_snapData != 0 || entry.m_snapCopy != 0 || entry.m_sourceSnapJob != 0;
}

// Like HasSnapMarker but without snap data; a file that has only these markers makes
// RecordSnapCandidate record the copy kind, not the snapshot itself.
bool HasCopyMarker(const ArchFileListByTimeElement_t& entry)
{
    return entry.m_snapCopy != 0 || entry.m_sourceSnapJob != 0;
}

// Detection that could not read what it needed must not decide "no snapshot":
// the restore would read another copy than the one chosen. These failures are
// reported, and initialisation ends on them.
const OperationFailures c_snap("OraBaseContext::CheckForSnapRestore", "TAVError OraBaseContext::CheckForSnapRestore()",
                               ctxfail::c_restoreOption);

// The default argument is evaluated at the call site, so the reported line is the caller's line
// and not this one.
TAVError JobInfoUnread(long long jobId, int line = __builtin_LINE())
{
    return c_snap.Unread("job information of job", std::to_string(jobId).c_str(), line);
}

}  // namespace

// State of one run of CheckForSnapRestore, kept across its two phases.
struct OraBaseContext::SnapRun {
    // Upper time bound of the data query. Zero after the options are read means the current time,
    // and each job the data phase skips moves it to just before that job's start.
    long long restoreTime = 0;
    // Copy of the chosen snapshot, set for revert, clone or object-store snapshots;
    // UseSnapshotCopy converts it to a copy precedence.
    int32_t chosenCopyId = 0;
    // Creation time of the chosen data archive file; WalkSnapLogs passes over older log files. It
    // stays zero when no data candidate was recorded, so then no log file is passed over for its
    // age.
    long long chosenTime = 0;
    // For a clone, true keeps log files of any age and sends the whole log list to sync instead of
    // the walked subset.
    bool chosenSelectionOne = false;
    // The storage policy of the data phase's decisive archive file, for a
    // copy conversion that finds no log entry to take it from.
    int32_t chosenStoragePolicyId = 0;
    // Set once from the job mode, after the clone environment option may have added the clone
    // mode.
    bool clone = false;
};

// A failed check answers true, so a read error never means "no check needed"; the error itself is
// dropped here and found again when CheckForSnapRestore reruns the check.
bool OraBaseContext::SnapCheckNeeded()
{
    bool needed = false;
    return CheckSnapCheckNeeded(needed).IsError() || needed;
}

TAVError OraBaseContext::CheckSnapCheckNeeded(bool& needed)
{
    // Its log lines are its own; a read that fails fails the detection it
    // decides on.
    const OperationFailures op("OraBaseContext::SnapCheckNeeded",
                               "TAVError OraBaseContext::CheckSnapCheckNeeded(bool&)");
    // Starts false, so every early return below reports that no detection is needed.
    needed = false;
    if (GetJobMode() & eJmCommandTool) {
        ORA_DEBUG(Ev(), op.Tag(), "VEXCMD jobs does not have snap restores support yet");
        return TAVError::Success();
    }
    // SAP application types never get snapshot detection.
    if (GetAppType() == KY_APPTYPE_SAP_HANA || GetAppType() == KY_APPTYPE_SAP_ORACLE)
        return TAVError::Success();
    char value[tuningbuf::c_snapRestore];
    std::memset(value, 0, sizeof(value));
    // A failed read of the tuning key leaves detection on; only a value starting with n or N turns
    // it off.
    if (GetRegistryItemValue(tuningkey::c_snapRestore, value, sizeof(value), nullptr, false,
                             m_regSectionName.c_str()) == 0 &&
        (value[0] == 'n' || value[0] == 'N')) {
        ORA_DEBUG(Ev(), op.Tag(), "Key sSNAPRESTORE set to N. Disabling snap restores");
        return TAVError::Success();
    }
    // Every rule below reads the restore's options.
    if (!m_rstTask)
        return TAVError::Success();
    int32_t duplicate = 0;
    if (TAVError e = c_snap.Read(m_rstTask->getIntOption(c_optDuplicate, duplicate), "duplicate"); e.IsError())
        return e;
    // A duplicate restore is flagged on the context and is never detected as a snapshot restore.
    if (duplicate == 1) {
        m_duplicate = true;
        ORA_DEBUG_LVL(Ev(), op.Tag(), 5, "no snap checks for duplicate");
        return TAVError::Success();
    }
    std::string text;
    if (TAVError e = c_snap.Read(m_rstTask->getStringOption(c_optRmanRestoreTag, text), "RMAN restore tag");
        e.IsError())
        return e;
    // Any nonempty RMAN restore tag turns detection off.
    if (!text.empty()) {
        ORA_DEBUG(Ev(), op.Tag(),
                  "We do not support RMAN RESTORE TAG option for  snap based restores, so no snap checks done");
        return TAVError::Success();
    }

    // The first of these options whose value parses to 1 asks for detection. The labels only name
    // the option when a failed read is reported.
    const std::pair<uint32_t, const char*> asked[] = {
        {c_optCtrlFile, "restore the control file"},
        {c_optSpFile, "restore the SP file"},
        {c_optRestoreData, "ORACLEOPT_RESTORE_DATA"},
    };
    for (const auto& option : asked) {
        text.clear();
        if (TAVError e = c_snap.Read(m_rstTask->getStringOption(option.first, text), option.second); e.IsError())
            return e;
        if (ctxnum::AtoI(text) == 1) {
            needed = true;
            break;
        }
    }
    // The later tests run in order, each only if nothing before it asked: PDB clone, the archive
    // log option, the recover option, then sync restore.
    if (!needed)
        needed = IsPDBClone();
    if (!needed) {
        text.clear();
        if (TAVError e = c_snap.Read(m_rstTask->getStringOption(c_optArchiveLog, text), "ORACLERSTOPTION_ARCHIVE_LOG");
            e.IsError())
            return e;
        needed = ctxnum::AtoI(text) == 1;
    }
    if (!needed) {
        text.clear();
        if (TAVError e = c_snap.Read(m_rstTask->getStringOption(c_optRecover, text), "ORACLERSTOPTION_RECOVER");
            e.IsError())
            return e;
        if (ctxnum::AtoI(text) == 1) {
            // With recover set to 1, the boolean option answers directly, so a false value leaves
            // detection off unless a sync restore asks for it below.
            if (TAVError e =
                    c_snap.Read(m_rstTask->getBoolOption(c_optRestoreFromSnap, needed), "restore from a snapshot");
                e.IsError())
                return e;
        }
    }
    if (!needed && IsSyncRestore())
        needed = true;
    return TAVError::Success();
}

TAVError OraBaseContext::CheckForSnapRestore()
{
    bool needed = false;
    // The check runs again here instead of relying on an earlier SnapCheckNeeded answer; an error
    // or a "not needed" result returns before any further option is read.
    TAVError err = CheckSnapCheckNeeded(needed);
    if (err.IsError() || !needed)
        return err;

    SnapRun run;
    int32_t pointKind = 0;
    if (TAVError e = c_snap.Read(m_rstTask->getIntOption(c_optRestorePointKind, pointKind), "restore point kind");
        e.IsError())
        return e;
    // A time point whose text is empty leaves the restore time at zero, which means the current
    // time below.
    if (pointKind == c_restorePointByTime) {
        std::string time;
        if (TAVError e = c_snap.Read(m_rstTask->getStringOption(c_optRestorePointTime, time), "restore point time");
            e.IsError())
            return e;
        if (!time.empty())
            run.restoreTime = ctxnum::AtoL(time);
    } else if (pointKind == c_restorePointByTag) {
        // A tag point returns success with nothing recorded, so the restore stays an ordinary RMAN
        // restore.
        ORA_DEBUG(Ev(), c_snap.Tag(), "restore RMAN Tag is not supported for snap based restore, skipping snap checks");
        return TAVError::Success();
    }

    int32_t restoreData = 0;
    if (TAVError e = c_snap.Read(m_rstTask->getIntOption(c_optRestoreData, restoreData), "ORACLEOPT_RESTORE_DATA");
        e.IsError())
        return e;
    // A PDB clone also counts as a data restore; the flag selects the data phase and later makes
    // an empty log query an error.
    if (restoreData == 1 || IsPDBClone())
        m_restoreDataAsked = true;
    if (TAVError e = c_snap.Read(m_rstTask->getBoolOption(c_optRevert, m_revert), "revert"); e.IsError())
        return e;
    bool cloneEnv = false;
    if (TAVError e = c_snap.Read(m_rstTask->getBoolOption(c_optSnapCloneEnv, cloneEnv), "snap clone environment");
        e.IsError())
        return e;
    // The option adds the clone job mode, which run.clone reads below; a clone mode already set on
    // the job counts as well.
    if (cloneEnv) {
        AddJobMode(eJmSnapClone);
        ORA_DEBUG(Ev(), c_snap.Tag(), "snap clone env...");
    }
    // Example: no restore time given makes the current time the upper bound of the first data
    // query.
    if (run.restoreTime == 0)
        run.restoreTime = static_cast<long long>(KyGetTime());
    run.clone = (GetJobMode() & eJmSnapClone) != 0;

    ArMgrClientAPI archiveManager;
    GetArchFileListByTimeArgs_t query;
    GetArchFileListByTimeRet_t list;
    int64_t srcAppType = 0;
    if (TAVError e =
            c_snap.Read(m_rstTask->getSrcAppType(srcAppType), ctxfail::c_restoreTaskValue, "source application type");
        e.IsError())
        return e;
    uint64_t copyPrecedence = 0;
    if (TAVError e =
            c_snap.Read(m_rstTask->getCopyPrecedence(copyPrecedence), ctxfail::c_restoreTaskValue, "copy precedence");
        e.IsError())
        return e;
    // Only the low 32 bits are kept and read as signed: 0xFFFFFFFF becomes -1, which
    // UseSnapshotCopy treats like zero, meaning no copy precedence given.
    m_copyPrec = static_cast<int32_t>(static_cast<uint32_t>(copyPrecedence));
    query.m_appId = static_cast<int32_t>(GetSubclientId());
    query.m_instanceId = static_cast<int32_t>(GetInstanceId());
    // A nonzero source application type from the task takes precedence over the context's own
    // type.
    query.m_appType = srcAppType != 0 ? static_cast<int32_t>(srcAppType) : static_cast<int32_t>(GetAppType());
    query.m_clientId = static_cast<int32_t>(GetClientId());
    query.m_copyPrecedence = m_copyPrec;
    query.m_dataType = archtype::c_any;
    if (run.clone)
        query.m_queryKind = c_queryKindCloneData;

    // The data phase runs only for data or sync restores; under revert it looks for snapshot
    // metadata instead of data. An error here returns before the logs phase.
    if (m_restoreDataAsked || IsSyncRestore()) {
        query.m_dataType = m_revert ? archtype::c_snapMetadata : archtype::c_data;
        TAVError err = SnapDataPhase(archiveManager, query, list, run);
        if (err.IsError())
            return err;
    }
    // Always called; the logs phase decides by itself whether it queries anything.
    return SnapLogsPhase(archiveManager, query, list, run);
}

TAVError OraBaseContext::SnapDataPhase(ArMgrClientAPI& archiveManager, GetArchFileListByTimeArgs_t& query,
                                       GetArchFileListByTimeRet_t& list, SnapRun& run)
{
    // Each pass queries before run.restoreTime; the loop ends only through a return.
    for (int pass = 1;; ++pass) {
        // Cleared on every pass; only RecordSnapCandidate sets it again, and it ends the loop.
        m_snapRestoreFound = false;
        query.m_beforeTime = run.restoreTime;
        UpdateCopyPrecIfNFSObjStore(query);
        ORA_DEBUG_LVL(Ev(), c_snap.Tag(), 0,
                      "getArchFileListByTime args:appId %d clientId %d  instanceId %d dataType %d copyPrec %d time=%lu",
                      query.m_appId, query.m_clientId, query.m_instanceId, query.m_dataType, query.m_copyPrecedence,
                      static_cast<unsigned long>(query.m_beforeTime));
        const int answer = archiveManager.getArchFileListByTime(&query, &list);
        // Nothing matched is returned as an unreported failure carrying the no-arch-files text;
        // any other nonzero answer is a reported failure.
        if (answer == ArMgrClientAPI::c_nothingMatched) {
            ORA_DEBUG(Ev(), c_snap.Tag(), " no archFiles found for given criteria");
            return c_snap.Unreported(ORA_MAKE_STRING("%s", c_noArchFiles));
        }
        if (answer != 0) {
            ORA_DEBUG(Ev(), c_snap.Tag(), "getArchFileListByTime returned %d ", answer);
            return c_snap.Failure(ORA_MAKE_STRING("%s", c_queryFailed));
        }
        std::vector<ArchFileListByTimeElement_t>& files = list.m_files;
        // An empty list ends the phase with nothing recorded, so m_snapRestoreFound stays false
        // and the restore falls back to RMAN unless the logs phase finds a snapshot.
        if (files.empty()) {
            ORA_DEBUG(Ev(), c_snap.Tag(),
                      "Can not find any archivefile before time = %ld  RMAN restore will be excuted.",
                      static_cast<long>(run.restoreTime));
            return TAVError::Success();
        }
        // Sync and clone restores pass the whole data list on and fetch backup pieces for this
        // pass's before time, before the list is reordered.
        if (IsSyncRestore() || run.clone) {
            AddArchFileListForSync(&files);
            TAVError err = GetOscBackupPieces(static_cast<long>(query.m_beforeTime));
            if (err.IsError())
                return TAVError(err, false);
        }
        ReverseAFileListByJob(list);

        // The decisive archive file goes to the front.
        for (size_t i = 0; i < files.size() && !m_revert; ++i) {
            const ArchFileListByTimeElement_t& entry = files[i];
            if (entry.m_snapData != 0) {
                ORA_DEBUG_LVL(Ev(), c_snap.Tag(), 3, "Snap JobId:%d", entry.m_jobId);
                std::swap(files[0], files[i]);
                break;
            }
            if (entry.m_selection == 1 && HasCopyMarker(entry)) {
                if (i + 1 == files.size()) {
                    ORA_DEBUG_LVL(Ev(), c_snap.Tag(), 3, "Snap JobId :%d", entry.m_jobId);
                    std::swap(files[0], files[i]);
                    break;
                }
                continue;
            }
            if (entry.m_selection == 1 && !(entry.m_flags & archtype::c_flagBlockLevelCopy)) {
                ORA_DEBUG_LVL(Ev(), c_snap.Tag(), 3, "Non Snap JobId:%d", files[0].m_jobId);
                break;
            }
        }

        // The sweep object takes the front file's creation time whether or not that file turns out
        // to be a snapshot.
        GetOscLogBackupSweepObj().m_lastArchTime = files[0].m_createTime;
        for (const ArchFileListByTimeElement_t& entry : files)
            ORA_DEBUG_LVL(Ev(), c_snap.Tag(), 0,
                          "Detected Archive file in the cycle archfile id = %d archfile name = %s jobid = %d snap data "
                          "= %d, snap copy = %d, Org SnapJob = %d CopyId = %d",
                          entry.m_archFileId, entry.m_name, entry.m_jobId, entry.m_snapData, entry.m_snapCopy,
                          entry.m_sourceSnapJob, entry.m_copyId);

        // A copy, so it stays valid after files is cleared at the end of the pass.
        const ArchFileListByTimeElement_t first = files[0];
        // Outside revert, a named file is never a candidate; it goes to the job information check
        // instead.
        const bool named = !m_revert && archtype::IsNamed(first.m_name);
        // Under revert every front file is a candidate, with or without a marker.
        const bool candidate = !named && (HasSnapMarker(first) || m_revert);
        bool skip = false;  // the next pass looks before this job's start
        long long skipStart = 0;

        JobManager::JobInfo jobInfo;
        if (candidate) {
            // Under revert the job must carry the data backup flag; otherwise it is skipped and
            // the next pass looks before its start time.
            if (m_revert) {
                CXqError fetched = CJobClientHelper::GetJobInfoFromJobId(GetVHHostName(), first.m_jobId, jobInfo);
                if (fetched.IsError()) {
                    ORA_DEBUG(Ev(), c_snap.Tag(), "GetJobInfoFromJobId failed for job %d error:%s", first.m_jobId,
                              fetched.AsString());
                    return JobInfoUnread(first.m_jobId);
                } else if (jobInfo.getint64(JobManager::JobInfo::c_flagsTag, JobManager::JobInfo::c_classCheck,
                                            JobManager::JobInfo::c_flagsCheck) &
                           JobManager::JobInfo::c_flagDataBackup) {
                    ORA_DEBUG(Ev(), c_snap.Tag(), "Found snap jobId [%u:%u]", static_cast<unsigned>(first.m_fendralId),
                              static_cast<unsigned>(first.m_jobId));
                } else {
                    ORA_DEBUG(Ev(), c_snap.Tag(), "Not a data backup snap job [%u:%u]",
                              static_cast<unsigned>(first.m_fendralId), static_cast<unsigned>(first.m_jobId));
                    skip = true;
                    skipStart = jobInfo.getint64(JobManager::JobInfo::c_startTimeTag, JobManager::JobInfo::c_classCheck,
                                                 JobManager::JobInfo::c_startTimeCheck);
                }
            }
            if (!skip) {
                ORA_DEBUG(Ev(), c_snap.Tag(), "detected first snap archfile in cycle archFileId %d name %s jobId %d",
                          first.m_archFileId, first.m_name, first.m_jobId);
                // Only revert and clone record the copy id here; RecordSnapCandidate may also set
                // it for an object-store snapshot.
                if (m_revert || run.clone)
                    run.chosenCopyId = first.m_copyId;
                return RecordSnapCandidate(query, list, run);
            }
        } else {
            // Not a candidate: the job's flags decide whether detection ends or the job is
            // skipped.
            CXqError fetched = CJobClientHelper::GetJobInfoFromJobId(GetVHHostName(), first.m_jobId, jobInfo);
            if (fetched.IsError()) {
                ORA_DEBUG(Ev(), c_snap.Tag(), "GetJobInfoFromJobId failed for job %d error:%s", first.m_jobId,
                          fetched.AsString());
                return JobInfoUnread(first.m_jobId);
            }
            const int64_t flags = jobInfo.getint64(JobManager::JobInfo::c_flagsTag, JobManager::JobInfo::c_classCheck,
                                                   JobManager::JobInfo::c_flagsCheck);
            // A full data backup ends detection with no snapshot found; with a copy marker it
            // records the full-with-marker kind, which the user-selection check treats as
            // something other than the snapshot itself.
            if (flags & JobManager::JobInfo::c_flagDataBackup) {
                if (HasCopyMarker(first))
                    m_snapshotKind = c_snapKindFullWithMarker;
                ORA_DEBUG(Ev(), c_snap.Tag(), "Detected full jobId %d", first.m_jobId);
                return TAVError::Success();
            }
            // Only a control-file-only job during a data restore is skipped; any other job ends
            // detection without a snapshot.
            if (!m_restoreDataAsked || !(flags & JobManager::JobInfo::c_flagControlFileOnly))
                return TAVError::Success();
            ORA_DEBUG(Ev(), c_snap.Tag(), "Skipping Control File Only job %d", first.m_jobId);
            skipStart = jobInfo.getint64(JobManager::JobInfo::c_startTimeTag, JobManager::JobInfo::c_classCheck,
                                         JobManager::JobInfo::c_startTimeCheck);
        }

        // The next pass looks before the skipped job; it must look earlier
        // than this one did, and only so many times.
        const long long nextTime = skipStart - 1;
        // Example: restore time 5000 and a skipped job that started at 4200 give a next pass
        // before 4199; a start time of 5000 or later stops here.
        if (nextTime >= run.restoreTime) {
            ORA_DEBUG(Ev(), c_snap.Tag(),
                      "Job %d started at %ld, not before the restore time %ld: no earlier job to look at",
                      first.m_jobId, static_cast<long>(skipStart), static_cast<long>(run.restoreTime));
            return TAVError::Success();
        }
        // The hundredth skipped job ends detection with success and nothing recorded.
        if (pass >= c_maxDataPasses) {
            ORA_DEBUG(Ev(), c_snap.Tag(),
                      "Skipped %d jobs before the restore time without finding a snap job; giving up", pass);
            return TAVError::Success();
        }
        run.restoreTime = nextTime;
        // Emptied so the next pass starts from a fresh list.
        files.clear();
    }
}

TAVError OraBaseContext::RecordSnapCandidate(GetArchFileListByTimeArgs_t& query, GetArchFileListByTimeRet_t& list,
                                             SnapRun& run)
{
    std::vector<ArchFileListByTimeElement_t>& files = list.m_files;
    // The subclient is looked up from the front file's ids; if none comes back, the result is a
    // reported failure.
    ApplicationId appId(files[0].m_fendralId, files[0].m_appId);
    std::unique_ptr<Subclient> subclient(appId.getSubclient(nullptr));
    if (!subclient)
        return c_snap.Failure(ORA_MAKE_STRING(
            "Unable to get Backpack object from AppMgr on Varnhub to check if block level was enabled"));

    // Starts false; shouldUseIndexingV2 sets it through its out argument for this candidate.
    Priv().m_useIndexingV2 = false;
    uint64_t snapEngine = 0;
    if (TAVError e =
            c_snap.Read(subclient->getSnapEngineType(snapEngine), ctxfail::c_subclientOption, "getSnapEngineType");
        e.IsError())
        return e;
    const int v2Answer = shouldUseIndexingV2(files[0].m_fendralId, files[0].m_appId, Priv().m_useIndexingV2);
    if (v2Answer != 0)
        return c_snap.Failure(ORA_MAKE_STRING("Varnhub Query to determine whether IndexingV2 is enabled failed"));
    // The block-level, image copy tag and object-store checks run only with IndexingV2; an error
    // from either of the first two stops the recording.
    if (Priv().m_useIndexingV2) {
        TAVError err = CheckIfBlockLevelSnapRestore(query, list);
        if (err.IsError())
            return TAVError(err, false);
        long long jobId = files[0].m_jobId;
        err = CheckForImageCopyTagOnJob(jobId, static_cast<unsigned int>(files[0].m_fendralId),
                                        static_cast<unsigned int>(files[0].m_appId));
        if (err.IsError())
            return TAVError(err, false);
        CheckIfObjStoreSnapJob(list);
        // For an object-store snapshot the copy id comes from the front file whatever the job
        // mode.
        if (IsObjStoreSnapBackup()) {
            run.chosenCopyId = files[0].m_copyId;
            SetCopyForNFSObjStoreEngine();
        }
    }
    // The app-aware check runs only for engine type 48.
    if (snapEngine == c_appAwareSnapEngine) {
        TAVError err = CheckIfAppAwareBackup(query, list);
        if (err.IsError())
            return TAVError(err, false);
    }
    // The foreign job check runs only when the backup is neither block-level, VSA app-aware nor
    // object-store.
    if (!IsBlockLevelBackup() && !IsVSAAppAwareBackup() && !IsObjStoreSnapBackup()) {
        // May replace the list by the snapshot metadata of a prepared job.
        TAVError err = CheckIfForeignJobPrepared(query, list);
        if (err.IsError())
            return TAVError(err, false);
    }

    // Read after the checks, so it is the front file of any list they put in place.
    const ArchFileListByTimeElement_t& head = files[0];
    m_snapRestoreFound = true;
    run.chosenTime = head.m_createTime;
    run.chosenSelectionOne = head.m_selection == 1;
    run.chosenStoragePolicyId = head.m_storagePolicyId;
    ORA_DEBUG(Ev(), c_snap.Tag(), "snapDataJobTime = [%ld]", static_cast<long>(run.chosenTime));
    // Added unless both ids are already present, each tested in its own list; a known job id with
    // a new fendral id is therefore added again.
    if (std::find(m_snapFendralIds.begin(), m_snapFendralIds.end(), head.m_fendralId) == m_snapFendralIds.end() ||
        std::find(m_snapJobIds.begin(), m_snapJobIds.end(), head.m_jobId) == m_snapJobIds.end()) {
        ORA_DEBUG_LVL(Ev(), c_snap.Tag(), 3, "adding jobId: %d", head.m_jobId);
        m_snapJobIds.push_back(head.m_jobId);
        m_snapFendralIds.push_back(head.m_fendralId);
    }
    m_snapDataJobTime = head.m_createTime;
    // The front file's snap data, or a revert, records the snapshot itself; otherwise the front
    // file carried only a copy marker, so the copy kind is recorded.
    m_snapshotKind = (head.m_snapData != 0 || m_revert) ? c_snapKindItself : c_snapKindCopy;
    return TAVError::Success();
}

// Used only when no data restore was asked. It sets the logs query's before time from the
// archive-log range or the recover point, or it flags a control-file or SP-file-only restore; the
// last option read stays in text for the caller.
TAVError OraBaseContext::ReadLogsBeforeTime(GetArchFileListByTimeArgs_t& query, SnapRun& run, std::string& text,
                                            bool& ctrlFileOnly)
{
    if (TAVError e = c_snap.Read(m_rstTask->getStringOption(c_optArchiveLog, text), "ORACLERSTOPTION_ARCHIVE_LOG");
        e.IsError())
        return e;
    if (ctxnum::AtoL(text) == 1) {
        // Archived logs only: the log range decides the before time and
        // neither the recovery point nor the control-file check applies.
        run.restoreTime = 0;
        text.clear();
        if (TAVError e = c_snap.Read(m_rstTask->getStringOption(c_optLogRangeKind, text), "log range kind");
            e.IsError())
            return e;
        if (ctxnum::AtoI(text) == c_logRangeByTime) {
            if (TAVError e = c_snap.Read(m_rstTask->getStringOption(c_optLogRangeStart, text), "log range start");
                e.IsError())
                return e;
            // The start is only tested for being nonempty. The end then overwrites text and, if
            // nonempty, becomes the before time; an empty start or end leaves the before time at
            // zero.
            if (!text.empty()) {
                if (TAVError e = c_snap.Read(m_rstTask->getStringOption(c_optLogRangeEnd, text), "log range end");
                    e.IsError())
                    return e;
                if (!text.empty())
                    run.restoreTime = ctxnum::AtoL(text);
            }
            ORA_DEBUG(Ev(), c_snap.Tag(), "Restore Only Logs end time = %ld", static_cast<long>(run.restoreTime));
        }
        query.m_beforeTime = run.restoreTime;
        return TAVError::Success();
    }
    if (TAVError e = c_snap.Read(m_rstTask->getStringOption(c_optRecover, text), "ORACLERSTOPTION_RECOVER");
        e.IsError())
        return e;
    if (ctxnum::AtoL(text) == 1) {
        text.clear();
        if (TAVError e = c_snap.Read(m_rstTask->getStringOption(c_optRecoverPointKind, text), "recover point kind");
            e.IsError())
            return e;
        // Only a recover-to-time point reads a time; any other recover kind keeps the restore
        // point's time as the before time.
        if (ctxnum::AtoI(text) == c_recoverToTime) {
            if (TAVError e = c_snap.Read(m_rstTask->getStringOption(c_optRecoverPointTime, text), "recover point time");
                e.IsError())
                return e;
            if (!text.empty())
                run.restoreTime = ctxnum::AtoL(text);
        }
        query.m_beforeTime = run.restoreTime;
        return TAVError::Success();
    }
    // A restore of the control file or the SP file alone.
    text.clear();
    // On this path the query's before time is not changed.
    if (TAVError e = c_snap.Read(m_rstTask->getStringOption(c_optCtrlFile, text), "restore the control file");
        e.IsError())
        return e;
    // The SP file option is read only when the control file option is not 1, so ctrlFileOnly tests
    // whichever option was read last.
    if (ctxnum::AtoI(text) != 1) {
        text.clear();
        if (TAVError e = c_snap.Read(m_rstTask->getStringOption(c_optSpFile, text), "restore the SP file"); e.IsError())
            return e;
    }
    ctrlFileOnly = ctxnum::AtoI(text) == 1;
    // Set here, this flag makes an empty log query an error in QueryLogArchFiles.
    if (ctrlFileOnly)
        ORA_DEBUG(Ev(), c_snap.Tag(), "restoring spfile or controlfile only");
    return TAVError::Success();
}

void OraBaseContext::ChooseLogsCopyPrecedence(GetArchFileListByTimeArgs_t& query)
{
    bool useCopyPrec = false;
    // Block-level backups keep the restore's copy precedence; all others start with the default.
    if (IsBlockLevelBackup()) {
        ORA_LOG(0, c_snap.Signature(),
                "CopyPrec=%d used for archive log query from BLB data. Logs must be available on this "
                "copy.",
                query.m_copyPrecedence);
        useCopyPrec = true;
    } else {
        ORA_LOG(0, c_snap.Signature(), "Default Copy Prec used for Log Query");
    }
    char value[16];
    std::memset(value, 0, sizeof(value));
    // A readable registry value decides in either direction, overriding the block-level choice; a
    // failed read keeps that choice.
    if (GetRegistryItemValue(c_copyPrecCloneRecoveryKey, value, sizeof(value), nullptr, false,
                             m_regSectionName.c_str()) == 0) {
        ORA_LOG(0, c_snap.Signature(), "Detected registry key [sUSE_COPYPREC_CLONE_RECOVERY]=[%s]", value);
        useCopyPrec = value[0] == 'y' || value[0] == 'Y';
        ORA_LOG(0, c_snap.Signature(), "%s",
                useCopyPrec ? "Using CopyPrec given for Log Query" : " Using Default CopyPrec for Log Query");
    }
    // Zero is the default copy precedence for the query.
    if (!useCopyPrec)
        query.m_copyPrecedence = 0;
}

TAVError OraBaseContext::QueryLogArchFiles(ArMgrClientAPI& archiveManager, GetArchFileListByTimeArgs_t& query,
                                           GetArchFileListByTimeRet_t& list, bool ctrlFileOnly)
{
    ORA_LOG(0, c_snap.Signature(),
            "getArchFileListByTime args:appId %d clientId %d  instanceId %d dataType %d copyPrec %d time=%lu",
            query.m_appId, query.m_clientId, query.m_instanceId, query.m_dataType, query.m_copyPrecedence,
            static_cast<unsigned long>(query.m_beforeTime));
    // Cleared first, so no data-phase file stays in the list whatever the query returns.
    list.m_files.clear();
    const int answer = archiveManager.getArchFileListByTime(&query, &list);
    // An empty answer ends with the no-arch-files failure only when data or a control or SP file
    // was asked; otherwise it is handled below.
    if (answer == ArMgrClientAPI::c_nothingMatched && (m_restoreDataAsked || ctrlFileOnly)) {
        ORA_DEBUG(Ev(), c_snap.Tag(),
                  "getArchFileListByTime no afiles found during Logs  for appId=%d, time=%ld, copy=%d", query.m_appId,
                  static_cast<long>(query.m_beforeTime), query.m_copyPrecedence);
        return c_snap.Unreported(ORA_MAKE_STRING("%s", c_noArchFiles));
    }
    if (answer != 0) {
        // Any nonzero answer drops a snapshot that the data phase may have recorded.
        m_snapRestoreFound = false;
        ORA_DEBUG(Ev(), c_snap.Tag(), "getArchFileListByTime returned %d for appId=%d, time=%ld, copy=%d", answer,
                  query.m_appId, static_cast<long>(query.m_beforeTime), query.m_copyPrecedence);
        // Nothing matched is an answer; any other value is a query that failed.
        if (answer == ArMgrClientAPI::c_nothingMatched)
            return c_snap.Unreported(ORA_MAKE_STRING("%s", c_queryFailed));
        return c_snap.Failure(ORA_MAKE_STRING("%s", c_queryFailed));
    }
    ORA_DEBUG(Ev(), c_snap.Tag(), "return list size = [%ld]", static_cast<long>(list.m_files.size()));
    return TAVError::Success();
}

void OraBaseContext::WalkSnapLogs(const std::vector<ArchFileListByTimeElement_t>& files, const SnapRun& run,
                                  std::vector<ArchFileListByTimeElement_t>* cloneList, bool& namedSnapLog)
{
    // Starts at the first recorded snapshot job, so log files of that data job are not counted
    // again; runs of consecutive files from one job count once.
    long long previousJobId = m_snapJobIds.empty() ? 0 : m_snapJobIds.front();
    std::unordered_set<long long> knownFendralIds(m_snapFendralIds.begin(), m_snapFendralIds.end());
    std::unordered_set<long long> knownJobIds(m_snapJobIds.begin(), m_snapJobIds.end());
    for (const ArchFileListByTimeElement_t& entry : files) {
        ORA_DEBUG(Ev(), c_snap.Tag(), "snapDataJobTime = [%ld] archFileId %d cTime %d",
                  static_cast<long>(run.chosenTime), entry.m_archFileId, entry.m_createTime);
        // Older files are skipped, except for a clone whose chosen file had selection 1, which
        // keeps every file. With chosenTime zero, no file is skipped.
        if (!(static_cast<long long>(entry.m_createTime) >= run.chosenTime || (run.clone && run.chosenSelectionOne))) {
            ORA_LOG(6, c_snap.Signature(), "Skipping this afile as its older than snap job");
            continue;
        }
        // Gets every file that passes the age test, snapshot or not.
        if (cloneList)
            cloneList->push_back(entry);
        if (!HasSnapMarker(entry)) {
            m_traditionalLogInSnapCycle = true;
            ORA_DEBUG(Ev(), c_snap.Tag(),
                      "Detected Log Archive file (traditional) in the cycle archfile id = %d, archfile name = %s, "
                      "jobid = %d",
                      entry.m_archFileId, entry.m_name, entry.m_jobId);
            continue;
        }
        ORA_DEBUG(Ev(), c_snap.Tag(),
                  "Detected Logs Snap Archive file in the cycle archfile id = %d archfile name = %s jobid = %d "
                  "prevJobId = %lld snap data = %d, snap copy = %d, Org SnapJob = %d",
                  entry.m_archFileId, entry.m_name, entry.m_jobId, previousJobId, entry.m_snapData, entry.m_snapCopy,
                  entry.m_sourceSnapJob);
        // The first snapshot log file sets the kind only if the data phase recorded none.
        if (m_snapshotKind == c_snapKindNone) {
            if (entry.m_snapData != 0) {
                m_snapshotKind = c_snapKindItself;
            } else {
                ORA_DEBUG(Ev(), c_snap.Tag(), " This is snap-to-tape copy");
                m_snapshotKind = c_snapKindCopy;
            }
        }
        // Job id zero is never treated as a repeat.
        if (entry.m_jobId == previousJobId && entry.m_jobId != 0)
            continue;
        previousJobId = entry.m_jobId;
        // previousJobId is already updated; a named snapshot log is only flagged and its job is
        // not recorded.
        if (archtype::IsNamed(entry.m_name)) {
            namedSnapLog = true;
            continue;
        }
        if (!knownFendralIds.count(entry.m_fendralId) || !knownJobIds.count(entry.m_jobId)) {
            ORA_LOG(3, c_snap.Signature(), "adding jobId %d", entry.m_jobId);
            m_snapFendralIds.push_back(entry.m_fendralId);
            m_snapJobIds.push_back(entry.m_jobId);
            knownFendralIds.insert(entry.m_fendralId);
            knownJobIds.insert(entry.m_jobId);
        }
        // Without a data restore, any recorded snapshot log makes this a snapshot restore.
        if (!m_restoreDataAsked)
            m_snapRestoreFound = true;
    }
}

TAVError OraBaseContext::UseSnapshotCopy(ArMgrClientAPI& archiveManager,
                                         const std::vector<ArchFileListByTimeElement_t>& files, const SnapRun& run)
{
    // Runs for clone, revert or BLB volume-level restores when no positive copy precedence was
    // given, and always for object-store snapshots. Example: revert with m_copyPrec 0 converts;
    // m_copyPrec 2 skips.
    if (((run.clone || m_revert || IsBLBVolumeLevelRestore()) && m_copyPrec <= 0) || IsObjStoreSnapBackup()) {
        ORA_DEBUG(Ev(), c_snap.Tag(), "converting copyId [%d] to copyPrec ", run.chosenCopyId);
        ConvertCopyIdToCopyPrecedenceArgsFD_t args;
        // The storage policy comes from the first log file, or from the data phase's chosen file
        // when no log file was listed.
        args.m_storagePolicyId = files.empty() ? run.chosenStoragePolicyId : files[0].m_storagePolicyId;
        args.m_copyId = run.chosenCopyId;
        ConvertCopyIdToCopyPrecedenceRetFD_t converted;
        converted.m_copyPrecedence = 0;
        const int answer = archiveManager.convertCopyIdToCopyPrecedence(&args, &converted);
        if (answer == 0) {
            ORA_DEBUG(Ev(), c_snap.Tag(), "found copyPrec=%lu", static_cast<unsigned long>(converted.m_copyPrecedence));
            // Narrowed to 32 bits the same way as m_copyPrec.
            SetSnapshotCopyPrecToUse(static_cast<int32_t>(static_cast<uint32_t>(converted.m_copyPrecedence)));
        } else {
            ORA_DEBUG(Ev(), c_snap.Tag(),
                      "Error convering copyId to Copy: convertCopyIdToCopyPrecedence(%lu,%lu) failed",
                      static_cast<unsigned long>(args.m_storagePolicyId), static_cast<unsigned long>(args.m_copyId));
            // A copy the server does not know is only logged; a query that
            // failed would have the restore read the default copy, not the
            // snapshot's.
            if (answer != ArMgrClientAPI::c_nothingMatched)
                return c_snap.Failure(ORA_MAKE_STRING("convertCopyIdToCopyPrecedence failed"));
        }
    }
    // The snapshot job mode is added even when the conversion matched nothing or was not needed.
    AddJobMode(eJmSnapshot);
    for (long long jobId : m_snapJobIds)
        ORA_DEBUG(Ev(), c_snap.Tag(), "snap jobId :%lld", jobId);
    ORA_DEBUG(Ev(), c_snap.Tag(), "This is snap restore");
    return TAVError::Success();
}

TAVError OraBaseContext::SnapLogsPhase(ArMgrClientAPI& archiveManager, GetArchFileListByTimeArgs_t& query,
                                       GetArchFileListByTimeRet_t& list, SnapRun& run)
{
    std::vector<ArchFileListByTimeElement_t>& files = list.m_files;
    // Runs when the data phase found a snapshot, when no data was asked, or for sync; a data
    // restore with no snapshot found returns success with nothing recorded.
    if (m_snapRestoreFound || !m_restoreDataAsked || IsSyncRestore()) {
        query.m_dataType = archtype::c_logs;
        std::string text;
        bool ctrlFileOnly = false;
        // With a data restore, the before time stays where the last data pass left it.
        if (!m_restoreDataAsked) {
            TAVError err = ReadLogsBeforeTime(query, run, text, ctrlFileOnly);
            if (err.IsError())
                return err;
        }
        if (run.clone || ((GetJobMode() & eJmTableRestore) && IsBlockLevelBackup()))
            ChooseLogsCopyPrecedence(query);
        if (run.clone)
            query.m_queryKind = c_queryKindCloneLogs;
        // The subclient id is overwritten, so the query lists logs of every subclient from here
        // on.
        query.m_appId = c_allSubclients;
        TAVError err = QueryLogArchFiles(archiveManager, query, list, ctrlFileOnly);
        if (err.IsError())
            return err;

        bool namedSnapLog = false;
        // Only a clone whose chosen file lacked selection 1 keeps the walked subset; every other
        // restore sends the whole log list to sync.
        const bool keepCloneList = run.clone && !run.chosenSelectionOne;
        std::vector<ArchFileListByTimeElement_t> cloneList;
        WalkSnapLogs(files, run, keepCloneList ? &cloneList : nullptr, namedSnapLog);

        if (TAVError e = c_snap.Read(m_rstTask->getStringOption(c_optArchiveLog, text), "ORACLERSTOPTION_ARCHIVE_LOG");
            e.IsError())
            return e;
        // Drops the snapshot only in the data restore phase job mode, for a logs-only restore
        // whose cycle holds named snapshot logs or traditional logs.
        if ((GetJobMode() & eJmDataRestorePhase) && (namedSnapLog || m_traditionalLogInSnapCycle) &&
            ctxnum::AtoL(text) == 1) {
            // The logs must come from ordinary backups: an ordinary RMAN restore.
            m_snapRestoreFound = false;
            m_snapshotKind = c_snapKindNone;
        }
        // Sync files and backup pieces are fetched even when the snapshot was just dropped.
        AddArchFileListForSync(keepCloneList ? &cloneList : &files);
        err = GetOscBackupPieces(static_cast<long>(query.m_beforeTime));
        if (err.IsError())
            return TAVError(err, false);
    }

    // Only a snapshot still recorded here gets its copy converted and the snapshot job mode added.
    if (m_snapRestoreFound)
        return UseSnapshotCopy(archiveManager, files, run);
    return TAVError::Success();
}

// Acts only for restore jobs in clone mode or with restore-from-snap set, and compares what was
// asked with the recorded snapshot kind.
TAVError OraBaseContext::CheckForUserSelectionBasedRestore()
{
    const OperationFailures op("OraBaseContext::CheckForUserSelectionBasedRestore",
                               "TAVError OraBaseContext::CheckForUserSelectionBasedRestore()",
                               ctxfail::c_restoreOption);
    if (!(GetJobMode() & eJmRestore))
        return TAVError::Success();
    bool fromSnap = false;
    if (m_rstTask) {
        if (TAVError e = op.Read(m_rstTask->getBoolOption(c_optRestoreFromSnap, fromSnap), "restore from a snapshot");
            e.IsError())
            return e;
    }
    const bool clone = (GetJobMode() & eJmSnapClone) != 0;
    if (!clone && !fromSnap)
        return TAVError::Success();
    // With no snapshot found, a clone fails and a plain restore returns the snap-job-not-found
    // message.
    if (m_snapshotKind == c_snapKindNone) {
        if (clone)
            return op.Failure(ORA_MAKE_STRING("Failed to find snap backup job for the time specified. Please select a "
                                              "different time or browse from a snap job."));
        EvMessageContainer message;
        message.SetMessageID(c_evSnapJobNotFound, true);
        return op.Message(message, "Snap backup job not found for the timestamp specified");
    }
    // Finding the snapshot itself satisfies both a clone and a plain restore.
    if (m_snapshotKind == c_snapKindItself)
        return TAVError::Success();
    // A copy or full-with-marker kind fails a clone; a plain restore goes on from the copy and
    // raises an information event.
    if (clone)
        return op.Failure(ORA_MAKE_STRING("Failed to find snap backup job for the time specified to do clone. Please "
                                          "select appropriate time & copy for clone."));
    ORA_EVENT_ARGS(Ev(), c_restoreFromSnapCopy);
    Ev().InfoEvent(c_evRestoreFromSnapCopy, 0, 0);
    return TAVError::Success();
}
