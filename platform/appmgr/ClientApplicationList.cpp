#include "appmgr/ClientApplicationList.h"

#include "sim/SimAppManager.h"
#include "sim/Simulation.h"

int ClientApplicationList::getInstanceList(std::vector<int64_t>& instanceIds, std::vector<std::string>& instanceNames,
                                           int64_t fendralId, uint64_t clientId, uint64_t appType, CXqError* err,
                                           int flags)
{
    if (sim::Hit("ClientApplicationList::getInstanceList",
                 {std::to_string(fendralId), std::to_string(clientId), std::to_string(appType)})) {
        setError(err, "instance list query failed");
        return -1;
    }
    instanceIds.clear();
    instanceNames.clear();
    for (const sim::SimInstance* instance : sim::AppMgr().InstancesOf(clientId, static_cast<int>(appType))) {
        instanceIds.push_back(instance->id);
        instanceNames.push_back(instance->name);
    }
    return 0;
}
