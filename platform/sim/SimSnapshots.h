#pragma once

#include <cstdint>
#include <map>

// The snapshot services' records: the engine that made each snapshot job's
// volume snapshots. A job without a record cannot be listed.
//
// Scenario section:
//   [volumesnap]  job = 110, engine = 79
namespace sim {

class SimSnapshots {
public:
    static SimSnapshots& Get();

    void SetEngine(int64_t snapJobId, uint32_t engineId) { m_engines[snapJobId] = engineId; }
    bool FindEngine(int64_t snapJobId, uint32_t& engineId) const;

    void Reset() { m_engines.clear(); }

private:
    SimSnapshots();
    std::map<int64_t, uint32_t> m_engines;
};

inline SimSnapshots& Snapshots()
{
    return SimSnapshots::Get();
}

}  // namespace sim
