#include "appmgr/ApplicationTypeOracle.h"

#include <string>

#include "appmgr/standin/AppMgrSupport.h"
#include "sim/CallNames.h"
#include "sim/SimRac.h"
#include "sim/Simulation.h"

ApplicationTypeOracle::ApplicationTypeOracle(uint64_t clientId, KYAppType appType)
    : m_clientId(clientId), m_appType(appType)
{}

int ApplicationTypeOracle::read(const sim::CallName& call, bool logPhase, int32_t& policy, CXqError* err) const
{
    if (sim::Hit(call, {std::to_string(m_clientId), std::to_string(m_appType)})) {
        AppMgrSetError(err, call.c_str(), "Varnhub query failed");
        return -1;
    }
    if (!sim::Rac().StoragePolicy(m_clientId, logPhase, policy)) {
        AppMgrSetError(err, call.c_str(), "no storage policy for client " + std::to_string(m_clientId));
        return -1;
    }
    return 0;
}

int ApplicationTypeOracle::getDataStoragePolicy(int32_t& policy, CXqError* err) const
{
    return read(sim::call::ApplicationTypeOracle::getDataStoragePolicy, false, policy, err);
}

int ApplicationTypeOracle::getLogStoragePolicy(int32_t& policy, CXqError* err) const
{
    return read(sim::call::ApplicationTypeOracle::getLogStoragePolicy, true, policy, err);
}
