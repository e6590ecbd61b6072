#include "sim/SimRedirectPaths.h"

#include "sim/Simulation.h"

namespace sim {

namespace {

const bool g_registered = (SimRedirectPaths::Get(), true);

}  // namespace

SimRedirectPaths& SimRedirectPaths::Get()
{
    static SimRedirectPaths* instance = new SimRedirectPaths();
    return *instance;
}

SimRedirectPaths::SimRedirectPaths()
{
    Simulation::Get().RegisterModule(
        [this] { Reset(); },
        {{"redirectpath", [this](const Section& v) { AddPath(v.Id("job"), v.Text("path"), v.Int64("flags")); }},
         {"redirectanswer", [this](const Section& v) {
              SimRedirectJob& j = Job(v.Id("job"));
              if (v.Has("error")) {
                  j.hasError = true;
                  j.error = v.Int64("error");
              }
              j.noList = v.Flag("nolist", j.noList);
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
