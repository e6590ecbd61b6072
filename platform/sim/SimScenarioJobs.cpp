/*
 * Reads [demojob] sections into a process-wide table keyed by job name and answers lookups by
 * name. Registration is lazy: the first Reset call registers the section, so Reset must run before
 * any scenario holding [demojob] sections is loaded.
 */
#include "sim/SimScenarioJobs.h"

#include <map>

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
    Simulation::Get().RegisterSection(
        "demojob", {"name", "words", "script", "files", "fileMB", "secondsPerFile", "status"}, [](const Section& v) {
            ScenarioJob job;
            const std::string name = v.Text("name");
            job.words = v.Text("words");
            job.script = v.Text("script");
            job.files = v.Number("files", 0, ScenarioJob::c_maxFiles);
            job.fileMB = v.Number("fileMB", 0, ScenarioJob::c_maxFileMB);
            job.secondsPerFile = static_cast<int>(v.Number("secondsPerFile", 0, ScenarioJob::c_maxSecondsPerFile));
            // Status is restricted to the two words and falls back to "success".
            job.success = v.Word("status", {"success", "failure"}, "success") == "success";
            // The name key is required, and the job is stored only when the whole section read
            // cleanly.
            if (v.Complete({"name"}) && v.Once("name", name, "a job named \"" + name + "\""))
                Jobs()[name] = job;
        });
}

}  // namespace

void ScenarioJobs::Reset()
{
    // The function-local static runs Register once per process, however often Reset is called.
    static const bool registered = (Register(), true);
    (void)registered;
    Jobs().clear();
}

size_t ScenarioJobs::Count() { return Jobs().size(); }

const ScenarioJob* ScenarioJobs::Find(const std::string& name)
{
    auto it = Jobs().find(name);
    return it == Jobs().end() ? nullptr : &it->second;
}

}  // namespace sim
