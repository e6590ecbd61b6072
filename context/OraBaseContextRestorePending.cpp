#include "context/OraBaseContext.h"

#include "common/MakeString.h"
#include "context/ContextFailure.h"
#include "event/EvEvent.h"

// Restore-loading steps that snapshot detection, the PDB clone and the table
// restore call, while this library does not carry them yet. Each says so
// openly; each goes away when its real step is built.
namespace {

const char* const c_pendingFormat = "Restore step %s is not available in this agent library";

TAVError PendingStep(const char* operation, const char* signature, int line)
{
    return ctxfail::Text(true, operation, signature, line, MakeString(c_pendingFormat, operation));
}

}  // namespace

TAVError OraBaseContext::CheckForImageCopyTagOnJob(long long&, unsigned int, unsigned int)
{
    return PendingStep("CheckForImageCopyTagOnJob",
                       "TAVError OraBaseContext::CheckForImageCopyTagOnJob(long long&, unsigned int, unsigned int)",
                       __LINE__);
}

TAVError OraBaseContext::LoadAuxiliaryInstance()
{
    return PendingStep("LoadAuxiliaryInstance", "TAVError OraBaseContext::LoadAuxiliaryInstance()", __LINE__);
}

void OraBaseContext::UpdateCopyPrecIfNFSObjStore(GetArchFileListByTimeArgs_t&)
{
    Ev().Error("OraBaseContext::UpdateCopyPrecIfNFSObjStore", c_pendingFormat, "UpdateCopyPrecIfNFSObjStore");
}

int OraBaseContext::CheckIfObjStoreSnapJob(GetArchFileListByTimeRet_t&)
{
    Ev().Error("OraBaseContext::CheckIfObjStoreSnapJob", c_pendingFormat, "CheckIfObjStoreSnapJob");
    return 0;
}

int OraBaseContext::SetCopyForNFSObjStoreEngine()
{
    Ev().Error("OraBaseContext::SetCopyForNFSObjStoreEngine", c_pendingFormat, "SetCopyForNFSObjStoreEngine");
    return -1;
}

void OraBaseContext::AddArchFileListForSync(std::vector<ArchFileListByTimeElement_t>*)
{
    Ev().Error("OraBaseContext::AddArchFileListForSync", c_pendingFormat, "AddArchFileListForSync");
}
