#include "sim/SimMirrorlane.h"

#include <string>

#include "sim/Simulation.h"

namespace sim {

namespace {

int64_t Number(const Section& section, const std::string& key)
{
    auto it = section.find(key);
    long long value = 0;  // absent or not a number: 0
    if (it != section.end())
        ParseNumber(it->second, value);
    return value;
}

void LoadReplication(const Section& v)
{
    SimReplication r;
    r.replicationId = Number(v, "replication");
    r.lastRestoreTime = Number(v, "restoreTime");
    r.lastSyncedJobId = Number(v, "syncedJob");
    SimMirrorlane::Get().AddReplication(Number(v, "task"), r);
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
