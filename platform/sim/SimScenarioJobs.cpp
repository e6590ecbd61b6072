#include "sim/SimScenarioJobs.h"

#include <map>

#include "sim/SimSections.h"
#include "sim/Simulation.h"

namespace sim {

namespace {

std::map<std::string, ScenarioJob>& Jobs()
{
    static std::map<std::string, ScenarioJob> jobs;
    return jobs;
}

void Register()
{
    Simulation::Get().RegisterSection("demojob", [](const Section& v) {
        ScenarioJob job;
        job.words = SectionText(v, "words");
        job.script = SectionText(v, "script");
        job.files = SectionNumber(v, "files");
        job.fileMB = SectionNumber(v, "fileMB");
        job.secondsPerFile = static_cast<int>(SectionNumber(v, "secondsPerFile"));
        job.success = SectionText(v, "status") != "failure";
        Jobs()[SectionText(v, "name")] = job;
    });
}

}  // namespace

void ScenarioJobs::Reset()
{
    static const bool registered = (Register(), true);
    (void)registered;
    Jobs().clear();
}

const ScenarioJob* ScenarioJobs::Find(const std::string& name)
{
    auto it = Jobs().find(name);
    return it == Jobs().end() ? nullptr : &it->second;
}

}  // namespace sim
