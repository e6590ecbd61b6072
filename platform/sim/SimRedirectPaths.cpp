#include "sim/SimRedirectPaths.h"

#include "sim/Simulation.h"

namespace sim {

namespace {

const bool g_registered = (SimRedirectPaths::Get(), true);

bool Number(const Section& section, const std::string& key, long long& value)
{
    auto it = section.find(key);
    if (it == section.end())
        return false;
    if (ParseNumber(it->second, value))
        return true;
    Simulation::Get().Log(
        {"Error", -1, "[redirect]", "scenario value " + key + " is not a number: [" + it->second + "]"});
    return false;
}

}  // namespace

SimRedirectPaths& SimRedirectPaths::Get()
{
    static SimRedirectPaths* instance = new SimRedirectPaths();
    return *instance;
}

SimRedirectPaths::SimRedirectPaths()
{
    Simulation::Get().RegisterModule([this] { Reset(); }, {{"redirectpath",
                                                            [this](const Section& v) {
                                                                long long job = 0, flags = 0;
                                                                Number(v, "job", job);
                                                                Number(v, "flags", flags);
                                                                auto it = v.find("path");
                                                                AddPath(job, it == v.end() ? std::string() : it->second,
                                                                        flags);
                                                            }},
                                                           {"redirectanswer", [this](const Section& v) {
                                                                long long job = 0, value = 0;
                                                                Number(v, "job", job);
                                                                SimRedirectJob& j = Job(job);
                                                                if (Number(v, "error", value)) {
                                                                    j.hasError = true;
                                                                    j.error = value;
                                                                }
                                                                if (Number(v, "nolist", value))
                                                                    j.noList = value != 0;
                                                            }}});
}

void SimRedirectPaths::Reset() { m_jobs.clear(); }

SimRedirectPaths& SimRedirectPaths::AddPath(int64_t jobId, const std::string& path, int64_t flags)
{
    m_jobs[jobId].paths.push_back({path, flags});
    return *this;
}

const SimRedirectJob* SimRedirectPaths::FindJob(int64_t jobId) const
{
    auto it = m_jobs.find(jobId);
    return it == m_jobs.end() ? nullptr : &it->second;
}

}  // namespace sim
