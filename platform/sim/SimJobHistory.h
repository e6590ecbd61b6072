#pragma once

#include <cstdint>
#include <map>

// The job manager's records of jobs other than the running one.
//
// Scenario section:
//   [jobinfo]  job = 95, start = 1700000000, end = 1700000600, flags = 0x1000
namespace sim {

struct SimJobRecord {
    int64_t startTime = 0;
    int64_t endTime = 0;
    int64_t flags = 0;  // 0x1000 data backup job, 0x10000 control-file-only job
};

class SimJobHistory {
public:
    static SimJobHistory& Get();

    void SetJob(int64_t jobId, const SimJobRecord& record) { m_jobs[jobId] = record; }
    const SimJobRecord* Find(int64_t jobId) const;

    void Reset() { m_jobs.clear(); }

private:
    SimJobHistory();
    std::map<int64_t, SimJobRecord> m_jobs;
};

inline SimJobHistory& JobHistory()
{
    return SimJobHistory::Get();
}

}  // namespace sim
