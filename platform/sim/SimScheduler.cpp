/*
 * Keeps the simulated scheduler's per-job content lines and numbered task options, filled from
 * [odcontent] and [scheduleroption] sections or by direct calls. The namespace-level initializer
 * forces Get at load, so the constructor registers the reset hook and both loaders with the
 * simulation before any scenario is read.
 */
#include "sim/SimScheduler.h"

#include "sim/Simulation.h"

namespace sim {

namespace {

// Scenario sections must be known before the first scenario is loaded.
const bool g_registered = (SimScheduler::Get(), true);

}  // namespace

SimScheduler& SimScheduler::Get()
{
    static SimScheduler* instance = new SimScheduler();  // never destroyed: its hooks stay registered
    return *instance;
}

SimScheduler::SimScheduler()
{
    Simulation::Get().RegisterModule(
        [this] { Reset(); },
        {{"odcontent",
          {"job", "line"},
          [this](const Section& v) {
              // Lines of one job's content are told apart by their order: each
              // section adds one.
              AddContentLine(v.Id("job"), v.Text("line"));
          }},
         {"scheduleroption", {"job", "option", "value"}, [this](const Section& v) {
              const int64_t job = v.Id("job");
              const int32_t option = v.Int32("option");
              const std::string value = v.Text("value");
              // Once is keyed on the job and option pair, so a second value for the same pair in
              // one file is refused; job 1234 with option 12 gives "1234 12".
              if (!v.Failed() && v.Once("option", std::to_string(job) + " " + std::to_string(option),
                                        "option " + std::to_string(option) + " of job " + std::to_string(job)))
                  SetTaskOption(job, option, value);
          }}});
}

SimScheduler& SimScheduler::AddContentLine(int64_t jobId, const std::string& line)
{
    m_content[jobId].push_back(line);
    return *this;
}

SimScheduler& SimScheduler::SetTaskOption(int64_t jobId, int option, const std::string& value)
{
    // Assignment replaces the value, so a later call or scenario file overrides an earlier value
    // for the same job and option.
    m_options[std::make_pair(jobId, option)] = value;
    return *this;
}

std::vector<std::string> SimScheduler::ContentLines(int64_t jobId) const
{
    auto it = m_content.find(jobId);
    // The lines are returned by value, so the caller's copy survives later AddContentLine or Reset
    // calls.
    return it == m_content.end() ? std::vector<std::string>() : it->second;
}

bool SimScheduler::TaskOption(int64_t jobId, int option, std::string& value) const
{
    auto it = m_options.find(std::make_pair(jobId, option));
    // When the option is absent, value is left untouched.
    if (it == m_options.end())
        return false;
    value = it->second;
    return true;
}

void SimScheduler::Reset()
{
    m_content.clear();
    m_options.clear();
}

}  // namespace sim
