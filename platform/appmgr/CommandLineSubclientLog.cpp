/*
 * Resolves an instance's log command-line subclient to an ApplicationId, failing with an adapter
 * error and null when a fault is armed for the call or no such subclient is found.
 */
#include "appmgr/CommandLineSubclient.h"

#include "appmgr/ApplicationId.h"
#include "appmgr/standin/AppMgrSupport.h"
#include "appmgr/standin/CommandLineSubclientImpl.h"
#include "sim/SimAppManager.h"
#include "sim/Simulation.h"

ApplicationId* CommandLineSubclient::getLogCommandLineAppId(int64_t fendralId, uint64_t clientId, uint64_t appType,
                                                            int64_t instanceId, int flags, CXqError* err)
{
    // clientId and appType only feed the fault check's arguments; the lookup itself goes by the
    // instance id alone.
    if (sim::Hit(sim::call::CommandLineSubclient::getLogCommandLineAppId,
                 {std::to_string(fendralId), std::to_string(clientId), std::to_string(appType),
                  std::to_string(instanceId)})) {
        AppMgrSetAdapterError(m_errorText, err, "log command-line subclient query failed");
        return nullptr;
    }
    const sim::SimSubclient* found = sim::AppMgr().FindCommandLineSubclient(instanceId);
    if (!found) {
        AppMgrSetAdapterError(m_errorText, err, "the instance has no log command-line subclient");
        return nullptr;
    }
    // The new id replaces the one this object held, so the returned pointer stays owned here.
    m_impl->m_appId.reset(new ApplicationId(fendralId, found->id));
    return m_impl->m_appId.get();
}
