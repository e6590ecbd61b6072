#include "sim/SimJobMetadata.h"

#include "sim/Simulation.h"

namespace sim {

namespace {

std::string Text(const Section& section, const std::string& key)
{
    auto it = section.find(key);
    return it == section.end() ? std::string() : it->second;
}

void LoadValue(const Section& v)
{
    long long job = 0;
    long long flags = 2;  // the job's own metadata unless the section says otherwise
    ParseNumber(Text(v, "job"), job);
    if (v.count("flags"))
        ParseNumber(Text(v, "flags"), flags, 0, 0xffff);
    SimJobMetadata::Get().SetValue(job, Text(v, "container"), static_cast<int>(flags), Text(v, "key"),
                                   Text(v, "value"));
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

void SimJobMetadata::Reset()
{
    m_containers.clear();
}

}  // namespace sim
