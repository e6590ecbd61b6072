/*
 * Decides whether the current backup or restore phase has work, and reports it through goAhead.
 * CheckIfNothingToDo routes by job mode. Backup bits go to CheckIfNothingToBackup: in preview it
 * asks the server whether the phase is to be skipped; otherwise it looks in the archive manager
 * for logs already snapped or snapshot metadata already written. Restore bits go to
 * CheckIfNothingToRestore, which reads restore task options phase by phase. An error comes back
 * only for an unknown phase or, on restore, an option read that failed. Finding nothing to do is a
 * success with goAhead false.
 */
#include "context/OraBaseContext.h"

#include <vector>

#include "armgr/ArMgrClientAPI.h"
#include "common/ArchDataTypes.h"
#include "common/MakeString.h"
#include "common/PendingReason.h"
#include "common/RawEventArguments.h"
#include "common/ShownFormat.h"
#include "common/TaskOptionIds.h"
#include "context/ContextFailure.h"
#include "context/OperationFailures.h"
#include "event/EvEvent.h"
#include "jobmgr/EvRstTask.h"
#include "jobmgr/KYJobClient.h"
#include "tav/OraBkpPhaseCheck.h"
#include "tav/TavBackup.h"

namespace {

// Phase codes sent in the phase-skip check: 5 for the logs phase, 4 for the data phase.
const int64_t c_phaseData = 4;
const int64_t c_phaseLogs = 5;

// Restore task options.
using namespace taskopt::restore;
using namespace taskopt::snapshot;

using ctxfail::c_restoreOption;

// The job's archive files of one type. A failed query answers no files, so
// that the phase goes ahead; the caller logs the failure. Only a skip can
// leave data out, and a failed query never skips.
int ArchFilesOfJob(int64_t fendralId, int64_t jobId, int32_t fileType, std::vector<GetArchFileListForJobRetFD_t>& files)
{
    // Asks for a single file type of the job.
    GetArchFileListForJobArgsFD_t query;
    query.m_fendralId = fendralId;
    query.m_jobId = jobId;
    query.m_fileTypes.push_back(fileType);
    ArMgrClientAPI archiveManager;
    const int result = archiveManager.getArchFileListForJob(&query, &files);
    // Clearing makes sure the caller's loop never sees output from a failed call.
    if (result != 0)
        files.clear();
    return result;
}

}  // namespace

// Backup takes priority when both mode bits are set. A mode with neither bit leaves goAhead as the
// caller passed it, and succeeds.
TAVError OraBaseContext::CheckIfNothingToDo(bool& goAhead)
{
    if (GetJobMode() & eJmBackup)
        return CheckIfNothingToBackup(goAhead);
    if (GetJobMode() & eJmRestore)
        return CheckIfNothingToRestore(goAhead);
    return TAVError::Success();
}

TAVError OraBaseContext::CheckIfNothingToBackup(bool& goAhead)
{
    const OperationFailures op("OraBaseContext::CheckIfNothingToBackup",
                               "TAVError OraBaseContext::CheckIfNothingToBackup(bool&)");
    // Reset first, so a mode outside backup and the command tool returns with goAhead false.
    goAhead = false;
    const unsigned long long mode = GetJobMode();
    if (!(mode & (eJmBackup | eJmCommandTool)))
        return TAVError::Success();

    const bool logsPhase = (mode & eJmLogsPhase) != 0;
    // A backup must be either the logs or the data phase; if both bits are set, the logs path is
    // taken.
    if (!logsPhase && !(mode & eJmDataPhase))
        return op.Failure(ORA_MAKE_STRING("Invalid job phase type received"));

    const bool preview = (mode & eJmPreview) != 0;
    const bool snapshot = (mode & eJmSnapshot) != 0;
    // Outside preview the phase goes ahead unless an archive lookup below finds its work already
    // done. In preview, only the server's skip answer decides.
    if (!preview) {
        goAhead = true;
    } else {
        typedef Tav::OraBkpPhaseCheck M;
        M check;
        check.setint64(M::c_phaseField, M::c_phaseTag, logsPhase ? c_phaseLogs : c_phaseData, M::c_classCheck,
                       M::c_phaseCheck);
        check.setint64(M::c_subclientField, M::c_subclientTag,
                       static_cast<int64_t>(static_cast<int32_t>(GetSubclientId())), M::c_classCheck,
                       M::c_subclientCheck);
        check.setint64(M::c_jobField, M::c_jobTag, GetJobId(), M::c_classCheck, M::c_jobCheck);
        check.setint64(M::c_instanceField, M::c_instanceTag, GetInstanceId(), M::c_classCheck, M::c_instanceCheck);
        // The kind field is 3 for a snapshot job and 1 otherwise.
        check.setint64(M::c_kindField, M::c_kindTag, snapshot ? 3 : 1, M::c_classCheck, M::c_kindCheck);
        TavBackup server;
        if (server.checkOraPhaseSkip(static_cast<uint32_t>(GetAppType()), GetJobId(), check) == 0) {
            // A nonzero skip field in the reply stops the phase.
            goAhead = check.getint64(M::c_skipTag, M::c_classCheck, M::c_skipCheck) == 0;
        } else {
            // Only logged: the phase goes ahead, so nothing is left unbacked.
            ORA_DEBUG(Ev(), op.Tag(), "Checking if phase to be skiped failed");
            goAhead = true;
        }
    }

    if (preview) {
        if (logsPhase)
            ORA_DEBUG_LVL(Ev(), op.Tag(), 3, "preview, no checking for arch files");
        else
            ORA_DEBUG_LVL(Ev(), op.Tag(), 3, "this is preview.. no check for arch files");
    } else if (logsPhase) {
        // Only a non-preview snapshot logs phase of a single-instance or RAC Oracle job looks up
        // the job's log files.
        if (goAhead && snapshot && (GetAppType() == KY_APPTYPE_ORACLE || GetAppType() == KY_APPTYPE_ORACLE_RAC)) {
            ORA_DEBUG(Ev(), op.Tag(), "getArchFileListForJob FDID=%ld , jobId=%lld fileType %d", GetFendralId(),
                      GetJobId(), archtype::c_logs);
            std::vector<GetArchFileListForJobRetFD_t> files;
            const int result = ArchFilesOfJob(GetFendralId(), GetJobId(), archtype::c_logs, files);
            if (result != 0) {
                ORA_DEBUG(Ev(), op.Tag(), "ArMgrClientAPI::getArchFileListForJob() failed with error %d", result);
                ORA_DEBUG(Ev(), op.Tag(), "therefore continuing with log backup");
            }
            // The first log file marked as snapshot data ends the scan: the log destination was
            // already snapped, so the RMAN log phase is skipped. A failed query gave an empty
            // list, so the phase goes ahead.
            for (const auto& file : files) {
                ORA_DEBUG_LVL(Ev(), op.Tag(), 6, "AFileId=%lu FileType=%lu isSnapData=[%s]",
                              static_cast<unsigned long>(file.m_archFileId),
                              static_cast<unsigned long>(file.m_fileType), file.m_isSnapData ? "TRUE" : "FALSE");
                if (file.m_isSnapData) {
                    ORA_DEBUG(Ev(), op.Tag(), "Log destination already snapped Therefore skipping RMAN log phase");
                    goAhead = false;
                    break;
                }
            }
        }
    } else {
        // By operator precedence, a RAC job checks in every non-preview data phase, even without a
        // snapshot. A single-instance job checks only when it is a snapshot job and goAhead is
        // set.
        if ((goAhead && snapshot && GetAppType() == KY_APPTYPE_ORACLE) || GetAppType() == KY_APPTYPE_ORACLE_RAC) {
            ORA_DEBUG_LVL(Ev(), op.Tag(), 2, "getArchFileListForJob() FDID=%ld jobId=%lld fileType=%d", GetFendralId(),
                          GetJobId(), archtype::c_snapMetadata);
            std::vector<GetArchFileListForJobRetFD_t> files;
            const int result = ArchFilesOfJob(GetFendralId(), GetJobId(), archtype::c_snapMetadata, files);
            if (result != 0)
                ORA_DEBUG(Ev(), op.Tag(), "getArchFileListForJob failed with error %d. Therefor continuing log backup",
                          result);
            // Any snapshot metadata file of this job means the archive index was already done, so
            // the data phase has nothing to back up.
            if (!files.empty()) {
                ORA_DEBUG(Ev(), op.Tag(), "ArchiveIndex already done. Nothing to backup");
                goAhead = false;
            }
        }
    }

    const char* phase = (mode & eJmDataPhase) ? "DATA" : "LOGS";
    if (goAhead)
        ORA_DEBUG(Ev(), op.Tag(), "Continue to backup for phase %s", phase);
    else
        ORA_DEBUG(Ev(), op.Tag(), "Nothing to backup for phase %s", phase);
    return TAVError::Success();
}

// goAhead is set false only on the snapshot-validate path and the Mirrorlane control path.
// Everywhere else it is only raised to true, so a phase with nothing to restore returns the
// caller's starting value.
TAVError OraBaseContext::CheckIfNothingToRestore(bool& goAhead)
{
    const OperationFailures op("OraBaseContext::CheckIfNothingToRestore",
                               "TAVError OraBaseContext::CheckIfNothingToRestore(bool&)", c_restoreOption);
    const unsigned long long mode = GetJobMode();
    if (!(mode & eJmRestore)) {
        ORA_DEBUG(Ev(), op.Tag(), "not restore job");
        return TAVError::Success();
    }

    // Reads without a restore task leave their presets, like an option the
    // task does not hold. A query that failed ends the check: taken as "not
    // asked for", it would skip the restore and the job would end as a success.
    TAVError unread;
    // Returns false only when a read ran and failed, leaving that error in unread for the caller
    // to return. Without a restore task, the value's preset stands and the result is true.
    auto readInt = [this, &op, &unread](uint32_t id, const char* name, int32_t& value) {
        if (!m_rstTask)
            return true;
        unread = op.Read(m_rstTask->getIntOption(id, value), name);
        return !unread.IsError();
    };
    const bool snapshot = (mode & eJmSnapshot) != 0;

    if (snapshot) {
        // A command-tool snapshot restore goes ahead at once, before any option or phase check.
        if (mode & eJmCommandTool) {
            goAhead = true;
            return TAVError::Success();
        }
        int32_t validate = 0;
        if (!readInt(c_optSnapValidate, "snapshot validate", validate))
            return unread;
        // A snapshot restore that asks for validation is refused with goAhead false. Outside
        // preview, and when a job object exists, the job also gets a pending cause and event.
        if (validate != 0) {
            ORA_DEBUG(Ev(), op.Tag(), "Validate option for snap restore is not applicable.");
            goAhead = false;
            if (!(mode & eJmPreview) && m_jobObject)
                m_jobObject->setPendingCauseAndEvent(c_evSnapValidateNotApplicable, pendingreason::c_severity, 0, false,
                                                     pendingreason::c_messageType, false, 0, 0, 0, 0);
            return TAVError::Success();
        }
    }

    const bool ctrlPhase = (mode & eJmCtrlRestorePhase) != 0;
    // If both phase bits are set, the control phase is taken.
    if (!ctrlPhase && !(mode & eJmDataRestorePhase))
        return op.Failure(ORA_MAKE_STRING("Did not get either CTRL OR DATA PHASE for phase value"));

    if (ctrlPhase) {
        ORA_DEBUG(Ev(), op.Tag(), "checking restore for control files");
        int32_t value = 0;
        if (!readInt(c_optCtrlFile, "restore the control file", value))
            return unread;
        // The SP file option is read into the same variable, and only when the control file option
        // is not 1; either being 1 lets the phase go ahead. Example: control file 0 and SP file 1
        // leave value 1.
        if (value != 1 && !readInt(c_optSpFile, "restore the SP file", value))
            return unread;
        if (value == 1)
            goAhead = true;

        if (snapshot) {
            int32_t data = 0;
            if (!readInt(c_optRestoreData, "ORACLEOPT_RESTORE_DATA", data))
                return unread;
            // Same pattern: the archive log option is read only when restore data is not 1. Any
            // nonzero result marks a snapshot data restore.
            if (data != 1 && !readInt(c_optArchiveLog, "ORACLERSTOPTION_ARCHIVE_LOG", data))
                return unread;
            // A PDB clone always counts as restoring data, whatever the options say.
            if (IsPDBClone())
                data = 1;
            if (data != 0) {
                m_snapDataRestoreAsked = true;
                goAhead = true;
            }
            int32_t recover = 0;
            if (!readInt(c_optRecover, "ORACLERSTOPTION_RECOVER", recover))
                return unread;
            if (recover != 0)
                m_snapRecoverAsked = true;
            // Preset true, so without a restore task only a copy-kind snapshot forces the fallback
            // below.
            bool recoverByOracle = true;
            if (m_rstTask)
                unread = op.Read(m_rstTask->getBoolOption(c_optRecoverByOracle, recoverByOracle),
                                 "restore through the file-system agent");
            if (unread.IsError())
                return unread;
            // When nothing else made the control phase go ahead, a copy-kind snapshot, or recovery
            // not done by the database itself, still needs this phase to restore logs.
            if (!goAhead && (m_snapshotKind == c_snapKindCopy || !recoverByOracle)) {
                ORA_DEBUG(Ev(), op.Tag(),
                          "User has chosen FS restore for recovery, therefore restoring logs  and continuing control "
                          "restore phase");
                goAhead = true;
            }
        }

        // A Mirrorlane restore with a nonzero last sync job time never restores the control file.
        // This overrides every choice above, except the command-tool override at the end.
        if (IsMirrorlaneRestore() && Priv().m_lastSyncJobTime != 0) {
            ORA_DEBUG(Ev(), op.Tag(),
                      "Mirrorlane job, do not restore control file. Continue with next phase. Last Sync Job Time %ld",
                      static_cast<long>(Priv().m_lastSyncJobTime));
            goAhead = false;
        }
    } else {
        ORA_DEBUG(Ev(), op.Tag(), "checking if any thing to restore for data");
        // Preset from the stored value, so a missing restore task keeps it; the result is written
        // back before the PDB clone check.
        uint64_t extended = Priv().m_extendedRestoreOptions;
        if (m_rstTask)
            unread = op.Read(m_rstTask->getInt64Option(c_optExtendedOptions, extended), "extended restore options");
        if (unread.IsError())
            return unread;
        Priv().m_extendedRestoreOptions = extended;
        // A PDB clone data phase goes ahead without reading more options, and returns before the
        // command-tool override.
        if (IsPDBClone()) {
            goAhead = true;
            return TAVError::Success();
        }
        // A snapshot data phase depends only on the recover option, and also returns before the
        // command-tool override.
        if (snapshot) {
            int32_t recover = 0;
            if (!readInt(c_optRecover, "ORACLERSTOPTION_RECOVER", recover))
                return unread;
            if (recover != 0)
                goAhead = true;
            return TAVError::Success();
        }
        int32_t value = 0;
        if (!readInt(c_optDuplicate, "duplicate", value))
            return unread;
        // Duplicate takes the data path and skips the remaining option reads.
        if (value == 1) {
            m_duplicate = true;
            m_dataRestoreGoAhead = true;
            goAhead = true;
            ORA_DEBUG(Ev(), op.Tag(), "Duplicate ...");
            return TAVError::Success();
        }
        if (!readInt(c_optRestoreData, "ORACLEOPT_RESTORE_DATA", value))
            return unread;
        // Three reads feed one value: restore data, then archive log, then recover. Each runs only
        // while the previous one is not 1. Example: data 0 and archive log 1 stop the chain with
        // value 1, and recover is not read.
        if (value != 1 && !readInt(c_optArchiveLog, "ORACLERSTOPTION_ARCHIVE_LOG", value))
            return unread;
        if (value != 1 && !readInt(c_optRecover, "ORACLERSTOPTION_RECOVER", value))
            return unread;
        if (value == 1) {
            m_dataRestoreGoAhead = true;
            goAhead = true;
            ORA_DEBUG(Ev(), op.Tag(), "continue to restore");
        } else {
            // Other files let the phase go ahead but leave m_dataRestoreGoAhead as it was.
            if (!readInt(c_optRestoreOther, "restore other files", value))
                return unread;
            if (value == 1) {
                goAhead = true;
                ORA_DEBUG(Ev(), op.Tag(), "continue to restore");
            }
        }
    }

    // The command tool always goes ahead on the paths that reach here, including a Mirrorlane
    // control phase set false above.
    if (mode & eJmCommandTool)
        goAhead = true;
    if (goAhead)
        ORA_DEBUG(Ev(), op.Tag(), "restore goes ahead");
    else
        ORA_DEBUG(Ev(), op.Tag(), "Nothing To Restore for phase %s.", ctrlPhase ? "CTRL" : "DATA");
    return TAVError::Success();
}
