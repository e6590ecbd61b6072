#include "context/OraBaseContext.h"

#include "common/MakeString.h"
#include "context/ContextFailure.h"

// The duplicate-target loader is not carried by this library yet: a duplicate
// restore is refused openly instead of running on a half-loaded target.
TAVError OraBaseContext::LoadDupTargetProperties(unsigned long& dstInstanceId)
{
    (void)dstInstanceId;
    return ctxfail::Text(true, "LoadDupTargetProperties",
                         "TAVError OraBaseContext::LoadDupTargetProperties(unsigned long&)", __LINE__,
                         MakeString("Restore step %s is not available in this agent library", "LoadDupTargetProperties"));
}
