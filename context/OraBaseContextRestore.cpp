#include "context/OraBaseContext.h"

#include <algorithm>

#include "common/MakeString.h"
#include "context/ContextFailure.h"
#include "event/EvEvent.h"

// The restore-side steps of snapshot detection, restore options and restore
// targets that this library does not carry yet. Each refuses openly instead of
// letting the restore run on half-loaded records; where the caller only logs a
// step's failure, the refusal is not raised as the job's pending reason.
namespace {

TAVError RestoreStepUnavailable(bool report, const char* operation, const char* signature, int line)
{
    return ctxfail::Text(report, operation, signature, line,
                         MakeString("Restore step %s is not available in this agent library", operation));
}

}  // namespace

TAVError OraBaseContext::CheckForUserSelectionBasedRestore()
{
    return RestoreStepUnavailable(true, "CheckForUserSelectionBasedRestore",
                                  "TAVError OraBaseContext::CheckForUserSelectionBasedRestore()", __LINE__);
}

TAVError OraBaseContext::FetchRestoreOptions()
{
    return RestoreStepUnavailable(true, "FetchRestoreOptions", "TAVError OraBaseContext::FetchRestoreOptions()",
                                  __LINE__);
}

TAVError OraBaseContext::CheckForSnapRestore()
{
    return RestoreStepUnavailable(false, "CheckForSnapRestore", "TAVError OraBaseContext::CheckForSnapRestore()",
                                  __LINE__);
}

int OraBaseContext::GetOscBackupPieces(long beforeTime)
{
    (void)beforeTime;
    Ev().Debug("OraBaseContext::GetOscBackupPieces", "Restore step GetOscBackupPieces is not available in this agent "
                                                     "library: no OSC log pieces added");
    return -1;
}

TAVError OraBaseContext::LoadDupTargetProperties(unsigned long& dstInstanceId)
{
    (void)dstInstanceId;
    return RestoreStepUnavailable(true, "LoadDupTargetProperties",
                                  "TAVError OraBaseContext::LoadDupTargetProperties(unsigned long&)", __LINE__);
}

TAVError OraBaseContext::LoadSnapCloneParameters()
{
    return RestoreStepUnavailable(true, "LoadSnapCloneParameters",
                                  "TAVError OraBaseContext::LoadSnapCloneParameters()", __LINE__);
}

TAVError OraBaseContext::GetBrowsePath()
{
    return RestoreStepUnavailable(true, "GetBrowsePath", "TAVError OraBaseContext::GetBrowsePath()", __LINE__);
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
