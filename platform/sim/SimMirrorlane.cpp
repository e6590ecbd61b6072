#include "sim/SimMirrorlane.h"

#include <string>

#include "sim/Simulation.h"

namespace sim {

namespace {

void LoadReplication(const Section& v)
{
    SimReplication r;
    r.replicationId = v.Id("replication");
    r.lastRestoreTime = v.Id("restoreTime");
    r.lastSyncedJobId = v.Id("syncedJob");
    SimMirrorlane::Get().AddReplication(v.Id("task"), r);
}

}  // namespace

SimMirrorlane& SimMirrorlane::Get()
{
    static SimMirrorlane* instance = new SimMirrorlane();  // never destroyed, like the simulation
    return *instance;
}

SimMirrorlane::SimMirrorlane()
{
    Simulation::Get().RegisterModule([this] { Reset(); }, {{"mirrorlane", LoadReplication}});
}

namespace {
// Registers the reset hook and the scenario section when the library loads.
const bool g_registered = (SimMirrorlane::Get(), true);
}  // namespace

std::vector<SimReplication> SimMirrorlane::Replications(int64_t taskId) const
{
    auto it = m_replications.find(taskId);
    return it == m_replications.end() ? std::vector<SimReplication>() : it->second;
}

}  // namespace sim
