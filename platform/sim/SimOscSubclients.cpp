#include "sim/SimOscSubclients.h"

#include <climits>
#include <string>

#include "sim/Simulation.h"

namespace sim {

namespace {

void LoadEntry(const Section& v)
{
    SimOscSubclientEntry entry;
    entry.logOnlySubclientId = v.Id("logOnly");
    entry.defaultSubclientId = v.Id("default");
    const int64_t client = v.Id("client");
    const long long appType = v.Number("appType", 0, INT32_MAX);
    const int64_t instance = v.Id("instance");
    // The server answers every entry of an instance in order, the last one
    // counting: only an entry given again whole is a repeat.
    const std::string logOnly = std::to_string(entry.logOnlySubclientId);
    const std::string fallback = std::to_string(entry.defaultSubclientId);
    if (!v.Failed() && v.Once("instance",
                              std::to_string(client) + " " + std::to_string(appType) + " " + std::to_string(instance) +
                                  " " + logOnly + " " + fallback,
                              "the entry (" + logOnly + ", " + fallback + ") of instance " + std::to_string(instance) +
                                  " of type " + std::to_string(appType) + " of client " + std::to_string(client)))
        SimOscSubclients::Get().AddEntry(client, appType, instance, entry);
}

}  // namespace

SimOscSubclients& SimOscSubclients::Get()
{
    static SimOscSubclients* instance = new SimOscSubclients();  // never destroyed, like the simulation
    return *instance;
}

SimOscSubclients::SimOscSubclients()
{
    Simulation::Get().RegisterModule(
        [this] { Reset(); }, {{"oscsubclient", {"client", "appType", "instance", "logOnly", "default"}, LoadEntry}});
}

namespace {
// Registers the reset hook and the scenario section when the library loads.
const bool g_registered = (SimOscSubclients::Get(), true);
}  // namespace

void SimOscSubclients::AddEntry(int64_t clientId, int64_t appType, int64_t instanceId,
                                const SimOscSubclientEntry& entry)
{
    m_entries[Key(clientId, appType, instanceId)].push_back(entry);
}

const std::vector<SimOscSubclientEntry>* SimOscSubclients::Find(int64_t clientId, int64_t appType,
                                                                int64_t instanceId) const
{
    auto it = m_entries.find(Key(clientId, appType, instanceId));
    return it == m_entries.end() ? nullptr : &it->second;
}

void SimOscSubclients::Reset() { m_entries.clear(); }

}  // namespace sim
