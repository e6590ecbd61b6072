/*
 * Returns a RAC database's node instances from the simulated application manager, as a copy of the
 * instance record's racNodes.
 */
#include "appmgr/OracleRacInstance.h"

#include "appmgr/standin/AppMgrSupport.h"
#include "sim/SimAppManager.h"
#include "sim/Simulation.h"

int OracleRacInstance::getRacInstanceList(long long instanceId, std::vector<OracleRacInstanceInfo>& nodes,
                                          CXqError* err)
{
    // A scripted simulation hit forces failure before any lookup, leaving nodes untouched.
    if (sim::Hit(sim::call::OracleRacInstance::getRacInstanceList, {std::to_string(instanceId)})) {
        AppMgrSetAdapterError(m_errorText, err, "RAC node list query failed");
        return -1;
    }
    const sim::SimInstance* record = sim::AppMgr().FindInstance(instanceId);
    if (!record) {
        AppMgrSetAdapterError(m_errorText, err, "no RAC instance " + std::to_string(instanceId));
        return -1;
    }
    nodes = record->racNodes;
    return 0;
}
