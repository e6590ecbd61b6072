/*
 * Keeps the simulation's table of RAC databases per physical client and fills it from [racclient]
 * scenario sections. The namespace-level initializer calls Get when the library loads, and the
 * constructor then registers a reset hook that empties the table and a loader that appends one
 * entry per accepted section. Find scans the entries in the order they were added.
 */
#include "sim/SimRacClients.h"

#include <ctype.h>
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
    Simulation::Get().RegisterModule(
        [this] { Reset(); },
        {{"racclient", {"client", "name", "pseudoClient", "instance", "token", "dbId"}, [this](const Section& v) {
              // Every value is read first, and Failed is checked once afterwards, before anything
              // is added.
              const uint64_t client = v.Unsigned("client");
              const std::string name = v.Text("name");
              const uint64_t db = v.Unsigned("dbId");
              const uint64_t pseudoClient = v.Unsigned("pseudoClient");
              const uint64_t instance = v.Unsigned("instance");
              const int64_t token = v.Int64("token");
              // Names are found in any case.
              std::string lower = name;
              for (char& c : lower)
                  c = static_cast<char>(::tolower(static_cast<unsigned char>(c)));
              // The repeat key joins client, dbId and the lowercased name, so "RacDb" and "RACDB"
              // of one client and database count as the same section, just as Find's strcasecmp
              // treats them alike; client 3, dbId 9, name RACDB gives "3 9 racdb".
              if (!v.Failed() && v.Once("name", std::to_string(client) + " " + std::to_string(db) + " " + lower,
                                        "RAC client \"" + name + "\" of client " + std::to_string(client)))
                  Add(client, name, pseudoClient, instance, token, db);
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
    // The first match in insertion order wins. A dbId of 0 on either side is a wildcard, so an
    // entry with dbId 0 answers any database id of its client.
    for (const Entry& entry : m_entries)
        if (entry.clientId == clientId && (entry.dbId == 0 || dbId == 0 || entry.dbId == dbId) &&
            ::strcasecmp(entry.name.c_str(), name.c_str()) == 0)
            return &entry;
    return nullptr;
}

void SimRacClients::Reset() { m_entries.clear(); }

}  // namespace sim
