#include "sim/SimJobMetadata.h"

#include "sim/Simulation.h"

namespace sim {

namespace {

// Read flags of the job's own metadata, unless the section names others.
const int32_t c_defaultReadFlags = 2;

void LoadValue(const Section& v)
{
    SimJobMetadata::Get().SetValue(v.Id("job"), v.Text("container"), v.Int32("flags", c_defaultReadFlags),
                                   v.Text("key"), v.Text("value"));
}

}  // namespace

SimJobMetadata& SimJobMetadata::Get()
{
    static SimJobMetadata* instance = new SimJobMetadata();  // never destroyed, like the simulation
    return *instance;
}

SimJobMetadata::SimJobMetadata()
{
    Simulation::Get().RegisterModule([this] { Reset(); }, {{"jobmetadata", LoadValue}});
}

namespace {
// Registers the reset hook and the scenario section when the library loads.
const bool g_registered = (SimJobMetadata::Get(), true);
}  // namespace

void SimJobMetadata::SetValue(int64_t jobId, const std::string& container, int readFlags, const std::string& key,
                              const std::string& value)
{
    m_containers[std::make_tuple(jobId, container, readFlags)][key] = value;
}

const SimMetadataContainer* SimJobMetadata::FindContainer(int64_t jobId, const std::string& container,
                                                          int readFlags) const
{
    auto it = m_containers.find(std::make_tuple(jobId, container, readFlags));
    return it == m_containers.end() ? nullptr : &it->second;
}

void SimJobMetadata::Reset() { m_containers.clear(); }

}  // namespace sim
