/*
 * Decides whether a job resumes an interrupted run or starts over, by asking the archive manager
 * for the archive files the job already wrote. A preview job, a no-match answer, an empty list or
 * a list with no named file turns restart mode off. Otherwise the named file with the lowest
 * archive file id becomes m_lastArchFileName and restart mode turns on. For a data file, a second
 * query lists the instance's files written after it, and a same-type file from another subclient
 * turns restart mode back off and clears the name. Only a failed query comes back as an error;
 * every other outcome returns success with m_restartMode set.
 */
#include "context/OraBaseContext.h"

#include <vector>

#include "armgr/ArMgrClientAPI.h"
#include "common/ArchDataTypes.h"
#include "common/MakeString.h"
#include "common/RawEventArguments.h"
#include "common/ShownFormat.h"
#include "context/OperationFailures.h"
#include "event/EvEvent.h"

namespace {

// Passed unchanged as m_flag of the instance query that follows the choice of a data file.
const int64_t c_instanceQueryFlag = 1;
}  // namespace

TAVError OraBaseContext::GetLastArchFileNameOfJob()
{
    const OperationFailures op("OraBaseContext::GetLastArchFileNameOfJob",
                               "TAVError OraBaseContext::GetLastArchFileNameOfJob()");
    const unsigned long long mode = GetJobMode();
    // Preview never resumes, so the archive manager is not asked and any earlier restart state is
    // cleared.
    if (mode & eJmPreview) {
        ORA_DEBUG_LVL(Ev(), op.Tag(), 3, "this is preview, no need to check for arch files");
        m_restartMode = false;
        return TAVError::Success();
    }

    GetArchFileListForJobArgsFD_t query;
    query.m_fendralId = GetFendralId();
    query.m_jobId = GetJobId();
    // A data-phase job looks only for data files and any other mode only for log files; the query
    // always holds exactly one type.
    const int32_t fileType = (mode & eJmDataPhase) ? archtype::c_data : archtype::c_logs;
    query.m_fileTypes.push_back(fileType);
    ORA_DEBUG_LVL(Ev(), op.Tag(), 3, "arMgr.getArchFileListForJob parameters:fendralId [%ld],jobId [%lu] fileType [%d]",
                  GetFendralId(), static_cast<unsigned long>(GetJobId()), fileType);
    ArMgrClientAPI archiveManager;
    std::vector<GetArchFileListForJobRetFD_t> files;
    const int answer = archiveManager.getArchFileListForJob(&query, &files);
    // The manager's no-match answer is a normal outcome, not a failure: no archive file matches
    // the job, so it starts fresh.
    if (answer == ArMgrClientAPI::c_nothingMatched) {
        ORA_DEBUG_LVL(Ev(), op.Tag(), 2, "No archive files found for the job [%lld]", GetJobId());
        m_restartMode = false;
        return TAVError::Success();
    }
    if (answer != 0)
        return op.Failure(ORA_MAKE_STRING("Cannot locate archive file information for job from Varnhub"));
    // A zero answer with an empty list is handled the same way as no match.
    if (files.empty()) {
        ORA_DEBUG_LVL(Ev(), op.Tag(), 3, "ArchFile list is empty.isRestartMode=FALSE");
        m_restartMode = false;
        return TAVError::Success();
    }

    // The oldest named file is where the interrupted run stopped writing.
    const GetArchFileListForJobRetFD_t* chosen = nullptr;
    // Example: named files with ids 42 and 17 choose 17; unnamed entries are skipped whatever
    // their id.
    for (const GetArchFileListForJobRetFD_t& file : files)
        if (archtype::IsNamed(file.m_name) && (!chosen || file.m_archFileId < chosen->m_archFileId))
            chosen = &file;
    // When every file is unnamed there is nothing to resume from.
    if (!chosen) {
        m_restartMode = false;
        return TAVError::Success();
    }
    m_lastArchFileName = chosen->m_name;
    m_restartMode = true;
    ORA_DEBUG(Ev(), op.Tag(), "set restartmode = true, last afile = %s, filetype = %lu", chosen->m_name,
              static_cast<unsigned long>(chosen->m_fileType));
    // Only a chosen data file needs the check against later files; a log file keeps restart mode
    // on.
    if (chosen->m_fileType != static_cast<uint64_t>(archtype::c_data))
        return TAVError::Success();

    // A data file another subclient wrote for the instance meanwhile makes a
    // resumed run inconsistent with it: start over instead.
    GetArchFileListForInstanceArgs_t later;
    later.m_archFileId = chosen->m_archFileId;
    // The instance query starts from the chosen file's archive file id, with its leading id sent
    // as the second id.
    later.m_secondId = static_cast<uint64_t>(chosen->m_leadingId);
    later.m_flag = c_instanceQueryFlag;
    GetArchFileListForInstanceRet_t laterFiles;
    const int laterAnswer = archiveManager.getArchFileListForInstance(&later, &laterFiles);
    // Nothing written since is an answer; a query that failed cannot tell
    // whether resuming is still consistent with the instance.
    if (laterAnswer != 0 && laterAnswer != 1)
        return op.Unread("archive files of the instance after", chosen->m_name.c_str());
    // Answer 1 means nothing was written since, so restart mode stays on with the chosen name.
    if (laterAnswer != 0) {
        ORA_DEBUG(Ev(), op.Tag(), "No archive files found after  the job [%lld] is in pending state", GetJobId());
        return TAVError::Success();
    }
    for (const ArchFileInfo_t& file : laterFiles.m_files) {
        // A file counts only if it has the chosen file's type and comes from a different
        // subclient; the first match is enough, so the loop stops there.
        if (static_cast<uint64_t>(file.m_fileType) == chosen->m_fileType && file.m_subclientId != GetSubclientId()) {
            ORA_DEBUG(Ev(), op.Tag(),
                      "Valid data Archive file [%s] detected on another subclient %d since the current job went to "
                      "pending. So, restarting the job from begining",
                      file.m_name, file.m_subclientId);
            m_restartMode = false;
            m_lastArchFileName.clear();
            break;
        }
    }
    return TAVError::Success();
}
