/*
 * Resolves a snapshot archive file to the index archive file of its VSA backup, using the
 * simulated snapshot links. An armed failure of the call is checked first.
 */
#include "appmgr/App_ArchVsaAFLink.h"

#include "appmgr/standin/AppMgrSupport.h"
#include "sim/CallNames.h"
#include "sim/SimSnapshots.h"
#include "sim/Simulation.h"

int App_ArchVsaAFLink::getParentIndexAfidForChildAFid(int64_t childArchFileId, int32_t& copyId, std::string& text,
                                                      int flags, int64_t& parentIndexArchFileId, int32_t& vsaCopyId,
                                                      int64_t fendralId, CXqError* err)
{
    if (sim::Hit(sim::call::App_ArchVsaAFLink::getParentIndexAfidForChildAFid,
                 {std::to_string(childArchFileId), std::to_string(copyId), std::to_string(fendralId)})) {
        AppMgrSetAdapterError(m_errorText, err, "VSA link query failed");
        return -1;
    }
    const sim::SimVsaLink* link = sim::Snapshots().FindVsaLink(childArchFileId);
    // A missing link answers 1 rather than a failure, but it still records an error text.
    if (!link) {
        AppMgrSetAdapterError(m_errorText, err, "not part of a VSA backup");
        return 1;
    }
    parentIndexArchFileId = link->parentIndexArchFileId;
    vsaCopyId = link->vsaCopyId;
    return 0;
}
