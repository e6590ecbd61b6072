/*
 * Maps job ids to start time, end time and flags for finished jobs. Entries come from [jobinfo]
 * scenario sections or from AddJob, and Reset empties the map. FindJob reads an entry without
 * creating one.
 */
#include "sim/SimJobHistory.h"

#include <string>

#include "sim/Simulation.h"

namespace sim {

namespace {

const bool g_registered = (SimJobHistory::Get(), true);

// A section with a value that is not what its key holds is not loaded.
void LoadJobInfo(const Section& v)
{
    const int64_t job = v.Id("job");
    const int64_t start = v.Id("start");
    const int64_t end = v.Id("end");
    const int64_t flags = v.Int64("flags");
    // The Once key is the job id, so a second section for the same job is turned away.
    if (v.Complete() && v.Once("job", std::to_string(job), "job " + std::to_string(job)))
        SimJobHistory::Get().AddJob(job, start, flags).endTime = end;
}

}  // namespace

SimJobHistory& SimJobHistory::Get()
{
    static SimJobHistory* instance = new SimJobHistory();
    return *instance;
}

SimJobHistory::SimJobHistory()
{
    Simulation::Get().RegisterModule([this] { Reset(); }, {{"jobinfo", {"job", "start", "end", "flags"}, LoadJobInfo}});
}

void SimJobHistory::Reset() { m_jobs.clear(); }

SimJobInfo& SimJobHistory::AddJob(int64_t jobId, int64_t startTime, int64_t flags)
{
    // operator[] reuses an existing entry, so adding a job again overwrites start and flags but
    // keeps its earlier endTime.
    SimJobInfo& job = m_jobs[jobId];
    job.startTime = startTime;
    job.flags = flags;
    return job;
}

const SimJobInfo* SimJobHistory::FindJob(int64_t jobId) const
{
    auto it = m_jobs.find(jobId);
    // The pointer refers into the map node and stays valid until Reset clears the map.
    return it == m_jobs.end() ? nullptr : &it->second;
}

}  // namespace sim
