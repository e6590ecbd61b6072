/*
 * Finds an instance by the databaseName property of the client's instances of one type.
 */
#include "appmgr/InstanceByName.h"

#include "appmgr/standin/AppMgrSupport.h"
#include "sim/SimAppManager.h"
#include "sim/Simulation.h"

int InstanceByName::getInstanceIdByDBName(unsigned long long clientId, KYAppType appType, const std::string& dbName,
                                          int64_t& instanceId, CXqError* err)
{
    long long armed = -1;
    if (sim::Hit(sim::call::InstanceByName::getInstanceIdByDBName,
                 {std::to_string(clientId), std::to_string(appType), dbName}, &armed)) {
        AppMgrSetAdapterError(m_errorText, err, "instance query failed");
        return AppMgrFailedAnswer(armed);
    }
    // Scans in the order InstancesOf gives and takes the first exact match, so with two instances
    // on the same database the earlier one wins; instances without the property are skipped.
    for (const sim::SimInstance* instance : sim::AppMgr().InstancesOf(clientId, appType)) {
        auto it = instance->props.find("databaseName");
        if (it != instance->props.end() && it->second == dbName) {
            instanceId = instance->id;
            return 1;
        }
    }
    return 0;
}
