/*
 * Looks up a client's Documentum instance by its database name, telling a failed query apart from
 * one that finds nothing.
 */
#include "appmgr/DocInstance.h"

#include "appmgr/standin/AppMgrSupport.h"
#include "sim/CallNames.h"
#include "sim/SimAppManager.h"
#include "sim/Simulation.h"

int DocInstance::getDocumentumInstanceId(unsigned long long clientId, const std::string& dbName, uint64_t& dctmClientId,
                                         uint64_t& dctmInstanceId, CXqError* err)
{
    if (sim::Hit(sim::call::DocInstance::getDocumentumInstanceId, {std::to_string(clientId), dbName})) {
        AppMgrSetAdapterError(m_errorText, err, "Documentum instance lookup failed");
        return -1;
    }
    // When nothing matches, the ids keep the caller's values and the answer is still 0, so
    // presetting them is the only way to tell.
    if (const sim::SimInstance* found = sim::AppMgr().FindDocumentumInstanceByDb(clientId, dbName)) {
        dctmClientId = found->clientId;
        dctmInstanceId = static_cast<uint64_t>(found->id);
    }
    return 0;
}
