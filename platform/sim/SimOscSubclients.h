#pragma once

#include <cstdint>
#include <map>
#include <tuple>
#include <vector>

// What the Varnhub server answers to the stored procedure that names an
// instance's log-only (OSC) and default subclients (request id 0x16f7e9b7): a
// list of entries per client, application type and instance, answered in
// order (the procedure's stand-in encodes them). A test that needs another
// answer (a broken one, say) sets its own procedure with
// SimAppManager::SetStoredProcedure.
//
// Scenario section, one entry per occurrence:
//   [oscsubclient]  client = 2, appType = 22, instance = 7, logOnly = 31, default = 5
namespace sim {

struct SimOscSubclientEntry {
    int64_t logOnlySubclientId = 0;  // 0: none
    int64_t defaultSubclientId = 0;  // 0: none
};

class SimOscSubclients {
public:
    static const unsigned int c_requestId = 0x16f7e9b7;

    static SimOscSubclients& Get();

    void AddEntry(int64_t clientId, int64_t appType, int64_t instanceId, const SimOscSubclientEntry& entry);
    const std::vector<SimOscSubclientEntry>* Find(int64_t clientId, int64_t appType, int64_t instanceId) const;

    void Reset();

private:
    SimOscSubclients();
    typedef std::tuple<int64_t, int64_t, int64_t> Key;  // client, application type, instance
    std::map<Key, std::vector<SimOscSubclientEntry>> m_entries;
};

inline SimOscSubclients& OscSubclients() { return SimOscSubclients::Get(); }

}  // namespace sim
