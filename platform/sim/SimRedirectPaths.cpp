/*
 * Holds, per restore job, the redirected datafile paths and the scripted shape of the answer,
 * filled from [redirectpath] and [redirectanswer] sections. Get runs at load through the
 * namespace-level initializer, and the constructor registers the reset hook and both loaders. Both
 * loaders write into one map keyed by job id, which creates the job record the first time that job
 * is touched.
 */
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
        {{"redirectpath",
          {"job", "path", "flags"},
          [this](const Section& v) {
              const int64_t job = v.Id("job");
              const std::string path = v.Text("path");
              const int64_t flags = v.Int64("flags");
              // Once refuses the same path given twice for one job; distinct paths are appended in
              // section order.
              if (!v.Failed() && v.Once("path", std::to_string(job) + " " + path,
                                        "path \"" + path + "\" of job " + std::to_string(job)))
                  AddPath(job, path, flags);
          }},
         {"redirectanswer", {"job", "error", "nolist"}, [this](const Section& v) {
              const int64_t job = v.Id("job");
              // Presence is read apart from the value, so a section without error leaves hasError
              // and error as they are, and one without nolist leaves noList unchanged.
              const bool hasError = v.Has("error");
              const int64_t error = v.Int64("error");
              const bool given = v.Has("nolist");
              const bool noList = v.Flag("nolist", false);
              if (v.Failed() || !v.Once("job", std::to_string(job), "the answer for job " + std::to_string(job)))
                  return;
              // Job creates the record if no [redirectpath] came first, so an answer can be
              // scripted for a job that has no paths.
              SimRedirectJob& j = Job(job);
              if (hasError) {
                  j.hasError = true;
                  j.error = error;
              }
              if (given)
                  j.noList = noList;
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
    // The pointer stays valid until Reset, because inserting other jobs into a std::map does not
    // move existing elements.
    return it == m_jobs.end() ? nullptr : &it->second;
}

}  // namespace sim
