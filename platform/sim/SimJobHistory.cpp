#include "sim/SimJobHistory.h"

#include <string>

#include "sim/Simulation.h"

namespace sim {

namespace {

int64_t Number(const Section& section, const std::string& key)
{
    auto it = section.find(key);
    long long value = 0;  // absent or not a number: 0
    if (it != section.end())
        ParseNumber(it->second, value);
    return value;
}

void LoadJob(const Section& v)
{
    SimJobRecord record;
    record.startTime = Number(v, "start");
    record.endTime = Number(v, "end");
    record.flags = Number(v, "flags");
    SimJobHistory::Get().SetJob(Number(v, "job"), record);
}

}  // namespace

SimJobHistory& SimJobHistory::Get()
{
    static SimJobHistory* instance = new SimJobHistory();  // never destroyed, like the simulation
    return *instance;
}

SimJobHistory::SimJobHistory()
{
    Simulation::Get().RegisterModule([this] { Reset(); }, {{"jobinfo", LoadJob}});
}

namespace {
// Registers the reset hook and the scenario section when the library loads.
const bool g_registered = (SimJobHistory::Get(), true);
}  // namespace

const SimJobRecord* SimJobHistory::Find(int64_t jobId) const
{
    auto it = m_jobs.find(jobId);
    return it == m_jobs.end() ? nullptr : &it->second;
}

}  // namespace sim
