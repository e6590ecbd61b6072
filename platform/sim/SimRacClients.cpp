#include "sim/SimRacClients.h"

#include <strings.h>

#include "sim/Simulation.h"

namespace sim {

namespace {

std::string Text(const Section& section, const std::string& key)
{
    auto it = section.find(key);
    return it == section.end() ? std::string() : it->second;
}

unsigned long long Unsigned(const Section& section, const std::string& key)
{
    unsigned long long value = 0;  // a value that is not a number loads as 0
    ParseUnsigned(Text(section, key), value);
    return value;
}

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
    Simulation::Get().RegisterModule([this] { Reset(); },
                                     {{"racclient", [this](const Section& v) {
                                           long long token = 0;
                                           ParseNumber(Text(v, "token"), token);
                                           Add(Unsigned(v, "client"), Text(v, "name"), Unsigned(v, "pseudoClient"),
                                               Unsigned(v, "instance"), token, Unsigned(v, "dbId"));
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
