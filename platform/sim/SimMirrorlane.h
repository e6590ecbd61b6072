#pragma once

#include <cstdint>
#include <map>
#include <vector>

// The Mirrorlane replications the Varnhub server holds per restore task id.
//
// Scenario section, one replication per occurrence:
//   [mirrorlane]  task = 77, replication = 3, restoreTime = 1700000000, syncedJob = 900
namespace sim {

struct SimReplication {
    int64_t replicationId = 0;
    int64_t lastRestoreTime = 0;
    int64_t lastSyncedJobId = 0;
};

class SimMirrorlane {
public:
    static SimMirrorlane& Get();

    void AddReplication(int64_t taskId, const SimReplication& replication)
    {
        m_replications[taskId].push_back(replication);
    }
    // The task's replications in the order added; empty when it has none.
    std::vector<SimReplication> Replications(int64_t taskId) const;

    void Reset() { m_replications.clear(); }

private:
    SimMirrorlane();
    std::map<int64_t, std::vector<SimReplication>> m_replications;
};

inline SimMirrorlane& Mirrorlane() { return SimMirrorlane::Get(); }

}  // namespace sim
