#include "context/OraBaseContext.h"

#include <algorithm>

#include "common/MakeString.h"
#include "context/ContextFailure.h"

// The restore-side steps that initialisation and base preparation call. This
// library does not carry restore preparation yet, so each step refuses the
// restore openly instead of letting it run on half-loaded records.
namespace {

TAVError RestoreStepUnavailable(const char* operation, const char* signature, int line)
{
    return ctxfail::Text(true, operation, signature, line,
                         MakeString("Restore step %s is not available in this agent library", operation));
}

}  // namespace

TAVError OraBaseContext::InitAppMgrForRestore()
{
    return RestoreStepUnavailable("InitAppMgrForRestore", "TAVError OraBaseContext::InitAppMgrForRestore()", __LINE__);
}

TAVError OraBaseContext::QueryBackupPiecesForMirrorlane()
{
    return RestoreStepUnavailable("QueryBackupPiecesForMirrorlane",
                                  "TAVError OraBaseContext::QueryBackupPiecesForMirrorlane()", __LINE__);
}

TAVError OraBaseContext::CheckForUserSelectionBasedRestore()
{
    return RestoreStepUnavailable("CheckForUserSelectionBasedRestore",
                                  "TAVError OraBaseContext::CheckForUserSelectionBasedRestore()", __LINE__);
}

TAVError OraBaseContext::FindRestoreInstances()
{
    return RestoreStepUnavailable("FindRestoreInstances", "TAVError OraBaseContext::FindRestoreInstances()", __LINE__);
}

TAVError OraBaseContext::FetchRestoreOptions()
{
    return RestoreStepUnavailable("FetchRestoreOptions", "TAVError OraBaseContext::FetchRestoreOptions()", __LINE__);
}

// Only the ordering that the object-store probe relies on; snapshot-restore
// detection brings the operation's log lines with it.
int OraBaseContext::ReverseAFileListByJob(GetArchFileListByTimeRet_t& list)
{
    std::stable_sort(list.m_files.begin(), list.m_files.end(),
                     [](const ArchFileListByTimeElement_t& a, const ArchFileListByTimeElement_t& b) {
                         return a.m_jobId > b.m_jobId;
                     });
    return 0;
}
