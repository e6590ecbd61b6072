#include "sim/SimJobHistory.h"

#include <string>

#include "sim/SimSections.h"
#include "sim/Simulation.h"

namespace sim {

namespace {

void LoadJob(const Section& v)
{
    SimJobRecord record;
    record.startTime = SectionNumber(v, "start");
    record.endTime = SectionNumber(v, "end");
    record.flags = SectionNumber(v, "flags");
    SimJobHistory::Get().SetJob(SectionNumber(v, "job"), record);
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
