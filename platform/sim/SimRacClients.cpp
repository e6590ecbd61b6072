#include "sim/SimRacClients.h"

#include <strings.h>

#include "sim/Simulation.h"

namespace sim {

namespace {

// Scenario sections must be known before the first scenario is loaded.
const bool g_registered = (SimRacClients::Get(), true);

}  // namespace

SimRacClients& SimRacClients::Get()
{
    static SimRacClients* instance = new SimRacClients();  // never destroyed: its hooks stay registered
    return *instance;
}

SimRacClients::SimRacClients()
{
    Simulation::Get().RegisterModule([this] { Reset(); }, {{"racclient", [this](const Section& v) {
                                                                Add(v.Unsigned("client"), v.Text("name"),
                                                                    v.Unsigned("pseudoClient"), v.Unsigned("instance"),
                                                                    v.Int64("token"), v.Unsigned("dbId"));
                                                            }}});
}

SimRacClients& SimRacClients::Add(uint64_t clientId, const std::string& name, uint64_t pseudoClientId,
                                  uint64_t instanceId, int64_t tokenId, uint64_t dbId)
{
    Entry entry;
    entry.clientId = clientId;
    entry.name = name;
    entry.pseudoClientId = pseudoClientId;
    entry.instanceId = instanceId;
    entry.tokenId = tokenId;
    entry.dbId = dbId;
    m_entries.push_back(entry);
    return *this;
}

const SimRacClients::Entry* SimRacClients::Find(uint64_t clientId, uint64_t dbId, const std::string& name) const
{
    for (const Entry& entry : m_entries)
        if (entry.clientId == clientId && (entry.dbId == 0 || dbId == 0 || entry.dbId == dbId) &&
            ::strcasecmp(entry.name.c_str(), name.c_str()) == 0)
            return &entry;
    return nullptr;
}

void SimRacClients::Reset() { m_entries.clear(); }

}  // namespace sim
