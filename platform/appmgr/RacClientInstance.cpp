/*
 * Resolves a node client to its RAC database through the simulated RAC client table.
 */
#include "appmgr/RacClientInstance.h"

#include "sim/SimRacClients.h"
#include "sim/Simulation.h"

int GetRacClientInstanceId(uint64_t clientId, uint64_t dbId, const std::string& name, uint64_t& pseudoClientId,
                           uint64_t& instanceId, int64_t& racInstTokenId)
{
    long long answer = -1;
    if (sim::Hit(sim::call::GetRacClientInstanceId, {std::to_string(clientId), std::to_string(dbId), name}, &answer))
        return answer < 0 ? static_cast<int>(answer) : -1;
    const sim::SimRacClients::Entry* entry = sim::RacClients().Find(clientId, dbId, name);
    if (!entry)
        return -1;
    pseudoClientId = entry->pseudoClientId;
    instanceId = entry->instanceId;
    racInstTokenId = entry->tokenId;
    return 0;
}
