/*
 * Stores each restore task's Mirrorlane replications in the order added, from tests via
 * AddReplication or from [mirrorlane] sections, and answers Replications with a copy; the
 * simulation's reset hook clears them.
 */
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
    const int64_t task = v.Id("task");
    // The repeat key pairs task and replication, so task 77 with replication 3 gives "77 3", and
    // the same replication id may still appear under another task.
    if (!v.Failed() && v.Once("replication", std::to_string(task) + " " + std::to_string(r.replicationId),
                              "replication " + std::to_string(r.replicationId) + " of task " + std::to_string(task)))
        SimMirrorlane::Get().AddReplication(task, r);
}

}  // namespace

SimMirrorlane& SimMirrorlane::Get()
{
    static SimMirrorlane* instance = new SimMirrorlane();  // never destroyed, like the simulation
    return *instance;
}

SimMirrorlane::SimMirrorlane()
{
    Simulation::Get().RegisterModule(
        [this] { Reset(); }, {{"mirrorlane", {"task", "replication", "restoreTime", "syncedJob"}, LoadReplication}});
}

namespace {
// Registers the reset hook and the scenario section when the library loads.
const bool g_registered = (SimMirrorlane::Get(), true);
}  // namespace

std::vector<SimReplication> SimMirrorlane::Replications(int64_t taskId) const
{
    auto it = m_replications.find(taskId);
    // The list is returned by value, so a caller's copy does not change when replications are
    // added later.
    return it == m_replications.end() ? std::vector<SimReplication>() : it->second;
}

}  // namespace sim
