#pragma once

#include <cstdint>
#include <map>

// The job manager's history on the simulated Varnhub server: start and end
// time and the flags of finished jobs. CJobClientHelper answers from it.
//
// Scenario section:
//   [jobinfo]  job = 1200, start = 1700000000, end = 1700000600, flags = 0x1000
namespace sim {

struct SimJobInfo {
    int64_t startTime = 0;
    int64_t endTime = 0;
    int64_t flags = 0;  // 0x1000 data backup job, 0x10000 control-file-only job
};

class SimJobHistory {
public:
    static SimJobHistory& Get();
    void Reset();

    SimJobInfo& AddJob(int64_t jobId, int64_t startTime, int64_t flags);
    const SimJobInfo* FindJob(int64_t jobId) const;

private:
    SimJobHistory();
    std::map<int64_t, SimJobInfo> m_jobs;
};

inline SimJobHistory& JobHistory() { return SimJobHistory::Get(); }

}  // namespace sim
