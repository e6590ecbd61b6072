#include "appmgr/InstanceByName.h"

#include "appmgr/standin/AppMgrSupport.h"
#include "sim/SimAppManager.h"
#include "sim/Simulation.h"

int InstanceByName::getInstanceId(unsigned long long clientId, KYAppType appType, const std::string& instanceName,
                                  int64_t& instanceId, CXqError* err)
{
    if (sim::Hit(sim::call::InstanceByName::getInstanceId,
                 {std::to_string(clientId), std::to_string(appType), instanceName})) {
        AppMgrSetAdapterError(m_errorText, err, "instance lookup failed");
        return -1;
    }
    const sim::SimInstance* found = sim::AppMgr().FindInstanceByName(clientId, appType, instanceName);
    if (!found)
        return 0;
    instanceId = found->id;
    return 1;
}
