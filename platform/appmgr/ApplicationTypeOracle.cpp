/*
 * Reads a client's Oracle data or log storage policy. Both getters share ReadPolicy and differ
 * only in the call name and the phase flag passed to the simulated RAC state.
 */
#include "appmgr/ApplicationTypeOracle.h"

#include <string>

#include "appmgr/standin/AppMgrSupport.h"
#include "sim/CallNames.h"
#include "sim/SimRac.h"
#include "sim/Simulation.h"

struct ApplicationTypeOracle::Impl {
    uint64_t m_clientId;
    // Used only to key the armed-failure check; the policy lookup uses the client id alone.
    KYAppType m_appType;
};

ApplicationTypeOracle::ApplicationTypeOracle(uint64_t clientId, KYAppType appType) : m_impl(new Impl{clientId, appType})
{}

ApplicationTypeOracle::~ApplicationTypeOracle() = default;

namespace {

int ReadPolicy(const sim::CallName& call, uint64_t clientId, KYAppType appType, bool logPhase, int32_t& policy,
               CXqError* err)
{
    if (sim::Hit(call, {std::to_string(clientId), std::to_string(appType)})) {
        AppMgrSetError(err, call.c_str(), "Varnhub query failed");
        return -1;
    }
    // A client with no policy for the phase fails with -1, the same answer as an armed failure;
    // only the error text in err differs.
    if (!sim::Rac().StoragePolicy(clientId, logPhase, policy)) {
        AppMgrSetError(err, call.c_str(), "no storage policy for client " + std::to_string(clientId));
        return -1;
    }
    return 0;
}

}  // namespace

int ApplicationTypeOracle::getDataStoragePolicy(int32_t& policy, CXqError* err) const
{
    return ReadPolicy(sim::call::ApplicationTypeOracle::getDataStoragePolicy, m_impl->m_clientId, m_impl->m_appType,
                      false, policy, err);
}

int ApplicationTypeOracle::getLogStoragePolicy(int32_t& policy, CXqError* err) const
{
    return ReadPolicy(sim::call::ApplicationTypeOracle::getLogStoragePolicy, m_impl->m_clientId, m_impl->m_appType,
                      true, policy, err);
}
