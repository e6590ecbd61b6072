#include "context/OraBaseContext.h"

#include "common/MakeString.h"
#include "context/ContextFailure.h"
#include "event/EvEvent.h"

// Restore-loading steps that snapshot detection and the PDB clone call, while
// this library does not carry them yet. Each says so openly; each goes away
// when its real step is built.
namespace {

const char* const c_pendingFormat = "Restore step %s is not available in this agent library";

TAVError PendingStep(const char* operation, const char* signature, int line)
{
    return ctxfail::Text(true, operation, signature, line, MakeString(c_pendingFormat, operation));
}

}  // namespace

TAVError OraBaseContext::LoadAuxiliaryInstance()
{
    return PendingStep("LoadAuxiliaryInstance", "TAVError OraBaseContext::LoadAuxiliaryInstance()", __LINE__);
}

void OraBaseContext::AddArchFileListForSync(std::vector<ArchFileListByTimeElement_t>*)
{
    Ev().Error("OraBaseContext::AddArchFileListForSync", c_pendingFormat, "AddArchFileListForSync");
}
