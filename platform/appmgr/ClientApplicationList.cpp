/*
 * Lists the ids and names of a client's instances of one application type from the simulated
 * application manager, after checking for an armed failure of the call.
 */
#include "appmgr/ClientApplicationList.h"

#include "appmgr/standin/AppMgrSupport.h"
#include "sim/CallNames.h"
#include "sim/SimAppManager.h"
#include "sim/Simulation.h"

int ClientApplicationList::getInstanceList(std::vector<int64_t>& ids, std::vector<std::string>& names,
                                           long long fendralId, unsigned long long clientId, KYAppType appType,
                                           void* context, int flags, CXqError* err)
{
    if (sim::Hit(sim::call::ClientApplicationList::getInstanceList,
                 {std::to_string(fendralId), std::to_string(clientId), std::to_string(appType)})) {
        AppMgrSetAdapterError(m_errorText, err, "instance list query failed");
        return -1;
    }
    for (const sim::SimInstance* instance : sim::AppMgr().InstancesOf(clientId, appType)) {
        // Results are appended to whatever the vectors already hold, and ids and names stay
        // index-aligned. No matching instance still answers 0.
        ids.push_back(instance->id);
        names.push_back(instance->name);
    }
    return 0;
}
