#include "sim/SimJobHistory.h"

#include <string>

#include "sim/Simulation.h"

namespace sim {

namespace {

const bool g_registered = (SimJobHistory::Get(), true);

void LoadJobInfo(const Section& section)
{
    long long job = 0, start = 0, end = 0, flags = 0;
    for (const auto& entry : section) {
        long long* target = entry.first == "job"     ? &job
                            : entry.first == "start" ? &start
                            : entry.first == "end"   ? &end
                            : entry.first == "flags" ? &flags
                                                     : nullptr;
        if (!target || !ParseNumber(entry.second, *target)) {
            Simulation::Get().Log(
                {"Error", -1, "[jobinfo]", "bad scenario entry " + entry.first + " = " + entry.second});
            return;
        }
    }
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
    Simulation::Get().RegisterModule([this] { Reset(); }, {{"jobinfo", LoadJobInfo}});
}

void SimJobHistory::Reset() { m_jobs.clear(); }

SimJobInfo& SimJobHistory::AddJob(int64_t jobId, int64_t startTime, int64_t flags)
{
    SimJobInfo& job = m_jobs[jobId];
    job.startTime = startTime;
    job.flags = flags;
    return job;
}

const SimJobInfo* SimJobHistory::FindJob(int64_t jobId) const
{
    auto it = m_jobs.find(jobId);
    return it == m_jobs.end() ? nullptr : &it->second;
}

}  // namespace sim
