/*
 * Finds an instance by client, type and exact name, answering 1, 0 or a failure code.
 */
#include "appmgr/InstanceByName.h"

#include "appmgr/standin/AppMgrSupport.h"
#include "sim/SimAppManager.h"
#include "sim/Simulation.h"

int InstanceByName::getInstanceId(unsigned long long clientId, KYAppType appType, const std::string& instanceName,
                                  int64_t& instanceId, CXqError* err)
{
    // armed keeps -1 unless the fault supplies its own answer; either way it goes through
    // AppMgrFailedAnswer.
    long long armed = -1;
    if (sim::Hit(sim::call::InstanceByName::getInstanceId,
                 {std::to_string(clientId), std::to_string(appType), instanceName}, &armed)) {
        AppMgrSetAdapterError(m_errorText, err, "instance lookup failed");
        return AppMgrFailedAnswer(armed);
    }
    const sim::SimInstance* found = sim::AppMgr().FindInstanceByName(clientId, appType, instanceName);
    if (!found)
        return 0;
    instanceId = found->id;
    return 1;
}
