#pragma once

#include <cstddef>
#include <string>

// The [demojob] sections of a scenario: the jobs an agent executable is asked
// to run, with what RMAN does in them. The demo agent and the whole-job tests
// read the same sections.
namespace sim {

struct ScenarioJob {
    // The bounds of a job's RMAN work: a runner reports each file, and the
    // bytes done (files * fileMB MiB) stay well inside 64 bits.
    static constexpr long long c_maxFiles = 10000;
    static constexpr long long c_maxFileMB = 1LL << 20;
    static constexpr int c_maxSecondsPerFile = 86400;

    std::string words;  // the agent's job words
    std::string script;
    long long files = 0;
    long long fileMB = 0;
    int secondsPerFile = 0;
    bool success = true;  // status = success (the default) or failure
};

class ScenarioJobs {
public:
    // Registers the section with the simulation (once per process) and
    // forgets the jobs read so far; the next scenarios loaded fill the table,
    // a job of a later file overriding one of the same name of an earlier
    // file. Within one file a name is given once.
    static void Reset();
    // How many jobs the scenarios loaded hold.
    static size_t Count();
    // The job of that name; null when there is none.
    static const ScenarioJob* Find(const std::string& name);
};

}  // namespace sim
