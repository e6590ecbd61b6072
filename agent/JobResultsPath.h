#pragma once

#include <string>

// The job-results directory that the client-communication service keeps for
// this physical machine: the root of the agent's per-job files.
class JobResultsPath {
public:
    // False when the machine's client name or its directory is unknown.
    static bool Directory(std::string& directory);
};
