#include "context/OraBaseContext.h"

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

TAVError OraBaseContext::FindRestoreInstances()
{
    return RestoreStepUnavailable("FindRestoreInstances", "TAVError OraBaseContext::FindRestoreInstances()", __LINE__);
}
