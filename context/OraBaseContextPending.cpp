#include "context/OraBaseContext.h"

#include "appmgr/OracleInstance.h"
#include "common/MakeString.h"
#include "context/ContextFailure.h"
#include "event/EvEvent.h"
#include "jobmgr/EvRstTask.h"

// The RMAN catalog load, which this library does not carry yet: it answers
// openly that it is not there; a job that needs a recovery catalog is refused
// rather than run without one.
namespace {

const uint32_t c_optNoCatalog = 0x57ebb0c9;

}  // namespace

TAVError OraBaseContext::LoadRmanCatalogProp()
{
    static const char* const sig = "TAVError OraBaseContext::LoadRmanCatalogProp()";
    bool useCatalog = true;
    if (GetJobMode() & eJmRestore) {
        int32_t noCatalog = -1;
        if (m_rstTask)
            m_rstTask->getIntOption(c_optNoCatalog, noCatalog);
        if (noCatalog == 1 || m_cmdToolFlagOption)
            useCatalog = false;
    } else if (OracleInstance* instance = GetOracleInstance()) {
        instance->getUseRmanCatalog(useCatalog);
    }
    if (!useCatalog) {
        m_rmanNoCatalog = true;
        Ev().Debug("OraBaseContext::LoadRmanCatalogProp", "No Rman Catalog");
        return TAVError::Success();
    }
    return ctxfail::Text(true, "LoadRmanCatalogProp", sig, __LINE__,
                         MakeString("RMAN catalog properties are not available in this agent library"));
}
