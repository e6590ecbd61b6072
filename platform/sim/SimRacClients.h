#pragma once

#include <cstdint>
#include <string>
#include <vector>

// The RAC databases the simulated Varnhub server knows, as the lookup of a
// physical client's RAC database answers them.
//
//   sim::RacClients().Add(3, "RACDB", 40, 70, 9);
//
// Scenario section (repeats):
//   [racclient]  client = <physical client id>, name = <database name>,
//                pseudoClient = <id>, instance = <id>, token = <id>, dbId = <id>
// Names match without regard to case; a dbId of 0 matches any database id.
namespace sim {

class SimRacClients {
public:
    struct Entry {
        uint64_t clientId = 0;
        std::string name;
        uint64_t pseudoClientId = 0;
        uint64_t instanceId = 0;
        int64_t tokenId = 0;
        uint64_t dbId = 0;
    };

    static SimRacClients& Get();

    SimRacClients& Add(uint64_t clientId, const std::string& name, uint64_t pseudoClientId, uint64_t instanceId,
                       int64_t tokenId, uint64_t dbId = 0);
    const Entry* Find(uint64_t clientId, uint64_t dbId, const std::string& name) const;

    void Reset();

private:
    SimRacClients();
    std::vector<Entry> m_entries;
};

inline SimRacClients& RacClients() { return SimRacClients::Get(); }

}  // namespace sim
