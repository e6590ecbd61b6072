/*
 * Runs three checks over an archive file list that a by-time query returned; each either sets a
 * context flag or refuses the restore. CheckIfBlockLevelSnapRestore marks a block-level backup
 * when an entry from the head's job and snap copy carries the block-level flag.
 * CheckIfAppAwareBackup marks a VSA application-aware backup when any entry has a parent index
 * archive file. CheckIfForeignJobPrepared makes sure a snapshot backup has snap metadata, first by
 * job and else by time. The last check replaces the contents of `list` and changes
 * `query.m_dataType`, so a check run after it sees the metadata list, not the original one.
 */
#include "context/OraBaseContext.h"

#include <string>
#include <utility>
#include <vector>

#include "appmgr/App_ArchVsaAFLink.h"
#include "armgr/ArMgrClientAPI.h"
#include "common/ArchDataTypes.h"
#include "common/LogWriter.h"
#include "common/MakeString.h"
#include "common/RawEventArguments.h"
#include "common/ShownFormat.h"
#include "context/OperationFailures.h"
#include "event/EvEvent.h"

TAVError OraBaseContext::CheckIfBlockLevelSnapRestore(GetArchFileListByTimeArgs_t& query,
                                                      GetArchFileListByTimeRet_t& list)
{
    const OperationFailures op("OraBaseContext::CheckIfBlockLevelSnapRestore",
                               "TAVError OraBaseContext::CheckIfBlockLevelSnapRestore(GetArchFileListByTimeArgs_t&, "
                               "GetArchFileListByTimeRet_t&)");
    const std::vector<ArchFileListByTimeElement_t>& files = list.m_files;
    // Only a list whose first entry has m_snapCopy 0 is scanned; an empty list or a snap-copy head
    // leaves the flag unset.
    if (files.empty() || files[0].m_snapCopy != 0)
        return TAVError::Success();
    const ArchFileListByTimeElement_t& head = files[0];
    for (const ArchFileListByTimeElement_t& entry : files) {
        ORA_DEBUG_LVL(Ev(), op.Tag(), 3,
                      "archive file in the cycle archFile Id %d name %s  jobId %d snapdata %d snap-copy %d  orig "
                      "snapjob %d copy precedence %d flags %d",
                      entry.m_archFileId, entry.m_name, entry.m_jobId, entry.m_snapData, entry.m_snapCopy,
                      entry.m_sourceSnapJob, query.m_copyPrecedence, entry.m_flags);
        // The head matches the first two tests itself, so a head carrying the block-level flag
        // sets the flag on the first pass.
        if (entry.m_snapCopy == head.m_snapCopy && entry.m_jobId == head.m_jobId &&
            (entry.m_flags & archtype::c_flagBlockLevelCopy)) {
            ORA_DEBUG(Ev(), op.Tag(), "restore from block level backup copy");
            // The first match ends the scan; a list without one returns success and leaves the
            // flag as it was.
            SetBlockLevelBackup(true);
            return TAVError::Success();
        }
    }
    return TAVError::Success();
}

TAVError OraBaseContext::CheckIfAppAwareBackup(GetArchFileListByTimeArgs_t& query, GetArchFileListByTimeRet_t& list)
{
    const OperationFailures op(
        "OraBaseContext::CheckIfAppAwareBackup",
        "TAVError OraBaseContext::CheckIfAppAwareBackup(GetArchFileListByTimeArgs_t&, GetArchFileListByTimeRet_t&)");
    App_ArchVsaAFLink link;
    // Out values of the link query, reused for every entry and logged only for the match.
    int64_t indexArchFileId = 0;
    int32_t vsaCopyId = 0;
    std::string text;
    for (const ArchFileListByTimeElement_t& entry : list.m_files) {
        ORA_DEBUG_LVL(Ev(), op.Tag(), 6,
                      "archive file in the cycle archFile Id %d name %s  jobId %d snapdata %d snap-copy %d  orig "
                      "snapjob %d copy precedence %d flags %d copyid %d",
                      entry.m_archFileId, entry.m_name, entry.m_jobId, entry.m_snapData, entry.m_snapCopy,
                      entry.m_sourceSnapJob, query.m_copyPrecedence, entry.m_flags, entry.m_copyId);
        int32_t copyId = entry.m_copyId;
        const int answer = link.getParentIndexAfidForChildAFid(entry.m_archFileId, copyId, text, 0, indexArchFileId,
                                                               vsaCopyId, entry.m_fendralId, nullptr);
        // A file that is no part of a VSA backup answers so; a query that
        // failed would restore an application-aware backup as another kind.
        if (TAVError e = op.Read(answer, "VSA backup of archive file", std::to_string(entry.m_archFileId).c_str());
            e.IsError())
            return e;
        // Only answer 0 marks the backup; any other answer that Read lets through counts as no VSA
        // link, and the scan goes on.
        if (answer == 0) {
            ORA_DEBUG(Ev(), op.Tag(), "Detected AppAware backup job=%d vsa backup indexAfileId=%d vsaCopyId=%d",
                      entry.m_jobId, static_cast<int>(indexArchFileId), vsaCopyId);
            SetVSAAppAwareBackup(true);
            return TAVError::Success();
        }
    }
    return TAVError::Success();
}

TAVError OraBaseContext::CheckIfForeignJobPrepared(GetArchFileListByTimeArgs_t& query, GetArchFileListByTimeRet_t& list)
{
    const OperationFailures op("OraBaseContext::CheckIfForeignJobPrepared",
                               "TAVError OraBaseContext::CheckIfForeignJobPrepared(GetArchFileListByTimeArgs_t&, "
                               "GetArchFileListByTimeRet_t&)");
    std::vector<ArchFileListByTimeElement_t>& files = list.m_files;
    // Only a list headed by snap data is checked; any other list passes unchanged.
    if (files.empty() || files[0].m_snapData == 0)
        return TAVError::Success();

    // The head's job and creation time are kept here because `files` is cleared below and both are
    // compared with the head of the new list.
    const int32_t jobId = files[0].m_jobId;
    const int32_t createTime = files[0].m_createTime;
    ArMgrClientAPI archiveManager;
    GetArchFileListForJobArgsFD_t jobQuery;
    jobQuery.m_fendralId = files[0].m_fendralId;
    jobQuery.m_jobId = jobId;
    jobQuery.m_fileTypes.push_back(archtype::c_snapMetadata);
    ORA_DEBUG_LVL(Ev(), op.Tag(), 0,
                  "querying ArchFile for job with args: fendralId:%lu jobId=%lu fileType = KYA_DATATYPE_SNAPMETADATA",
                  static_cast<unsigned long>(jobQuery.m_fendralId), static_cast<unsigned long>(jobQuery.m_jobId));
    std::vector<GetArchFileListForJobRetFD_t> jobFiles;
    int answer = archiveManager.getArchFileListForJob(&jobQuery, &jobFiles);
    // Any snap metadata archive file found for the job settles the check.
    if (answer == 0 && !jobFiles.empty()) {
        ORA_DEBUG(Ev(), op.Tag(), "Found Index archFile for the job");
        return TAVError::Success();
    }
    // Only logged: the query by time below decides the same thing on its own.
    if (answer == ArMgrClientAPI::c_nothingMatched)
        ORA_DEBUG(Ev(), op.Tag(), "No Snap index archfiles found for job %lld", static_cast<long long>(jobId));
    else if (answer != 0)
        ORA_DEBUG(Ev(), op.Tag(), "getArchFileListForJob returned error %d", answer);

    // `files` refers into `list`, so clearing it empties the list that the by-time query then
    // fills with snap metadata entries.
    files.clear();
    query.m_dataType = archtype::c_snapMetadata;
    answer = archiveManager.getArchFileListByTime(&query, &list);
    // An answer without entries leaves no prepared job to compare: the same as no answer.
    if (answer == ArMgrClientAPI::c_nothingMatched || (answer == 0 && files.empty())) {
        ORA_DEBUG(Ev(), op.Tag(),
                  "no index archFiles found for appId %d time %ld copy %d clientId %dInstanceId %d appType %d "
                  "dataType %d",
                  query.m_appId, static_cast<long>(query.m_beforeTime), query.m_copyPrecedence, query.m_clientId,
                  query.m_instanceId, query.m_appType, query.m_dataType);
        // Returned through Unreported rather than Failure, unlike the failed query below.
        return op.Unreported(ORA_MAKE_STRING("No index arch files found"));
    }
    if (answer != 0) {
        ORA_DEBUG(Ev(), op.Tag(), "getArchFileListByTime return error:%d", answer);
        ORA_DEBUG(Ev(), op.Tag(), " for appId %d time %ld copy %d clientId %dInstanceId %d appType %d dataType %d",
                  query.m_appId, static_cast<long>(query.m_beforeTime), query.m_copyPrecedence, query.m_clientId,
                  query.m_instanceId, query.m_appType, query.m_dataType);
        // Raised: a query that failed decides nothing about the restore.
        return op.Failure(ORA_MAKE_STRING("getArchFileListByTime failed"));
    }
    // The metadata head from the same job means a regular snap backup.
    if (files[0].m_jobId == jobId) {
        ORA_DEBUG(Ev(), op.Tag(), "restore from regular snap backup job %d", jobId);
        return TAVError::Success();
    }
    // A different job with the same creation time is taken as the prepared job for this foreign
    // one: a head of job 17 at time 1000 against a metadata head of job 42 at time 1000 passes,
    // but at time 1001 it fails.
    if (files[0].m_createTime == createTime) {
        ORA_DEBUG(Ev(), op.Tag(), "Got prepared job Id %d for Foriegn jobID %lld", files[0].m_jobId,
                  static_cast<long long>(jobId));
        return TAVError::Success();
    }
    ORA_DEBUG(Ev(), op.Tag(), "Did not find a restorable snap job for tte time %lu thereforefailing the restore job",
              static_cast<unsigned long>(query.m_beforeTime));
    return op.Unreported(ORA_MAKE_STRING("Did not find a restorable snap job for the timestamp"));
}
