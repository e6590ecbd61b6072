/*
 * Holds scripted job metadata as key/value containers filed under job id, container name and read
 * flags. Tests fill them with SetValue and scenarios with [jobmetadata] sections, and
 * FindContainer reads them back; the reset hook registered with the simulation empties them all.
 */
#include "sim/SimJobMetadata.h"

#include "sim/Simulation.h"

namespace sim {

namespace {

// Read flags of the job's own metadata, unless the section names others.
const int32_t c_defaultReadFlags = 2;

void LoadValue(const Section& v)
{
    const int64_t job = v.Id("job");
    const std::string container = v.Text("container");
    const int32_t flags = v.Int32("flags", c_defaultReadFlags);
    const std::string key = v.Text("key");
    const std::string value = v.Text("value");
    // A value is stored only when the section parsed without failure and its key text is new. For
    // job 95, container OracleImageCopy, flags 2 and key RmanImageCopyTag the key text is "95
    // OracleImageCopy 2 RmanImageCopyTag", so the same value key in another container or under
    // other flags is not a repeat.
    if (!v.Failed() && v.Once("key", std::to_string(job) + " " + container + " " + std::to_string(flags) + " " + key,
                              "value \"" + key + "\" of container \"" + container + "\" of job " + std::to_string(job)))
        SimJobMetadata::Get().SetValue(job, container, flags, key, value);
}

}  // namespace

SimJobMetadata& SimJobMetadata::Get()
{
    static SimJobMetadata* instance = new SimJobMetadata();  // never destroyed, like the simulation
    return *instance;
}

SimJobMetadata::SimJobMetadata()
{
    Simulation::Get().RegisterModule([this] { Reset(); },
                                     {{"jobmetadata", {"job", "container", "flags", "key", "value"}, LoadValue}});
}

namespace {
// Registers the reset hook and the scenario section when the library loads.
const bool g_registered = (SimJobMetadata::Get(), true);
}  // namespace

void SimJobMetadata::SetValue(int64_t jobId, const std::string& container, int readFlags, const std::string& key,
                              const std::string& value)
{
    // The first value creates the container; a later value for the same key replaces the earlier
    // one.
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
