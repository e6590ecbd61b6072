#pragma once

#include <string>
#include <vector>

#include "jobmgr/KYBkpJobClient.h"
#include "sim/SimScenarioJobs.h"

// How the demo agent hands a scenario's job to the agent, shared with the
// tests that run whole jobs the same way: what the executable names and the
// agent's command line.
namespace demoagent {

// The debug value the executable names, its log name and event value, and
// the platform type its job object is made with.
const char* const c_debugValue = "sOraAgentDebug";
const char* const c_logName = "OraDemoAgent";
const int c_eventValue = 1;
const KYS_PLATFORMTYPE c_platformType = 0;
const long long c_mb = 1LL << 20;

std::vector<std::string> Words(const std::string& text);

// The words as a reader may see them, one blank apart: the job-manager token
// stays hidden.
std::string Shown(const std::vector<std::string>& words);
std::string Shown(const std::string& line);

// The agent's command line: the program name and the job's words, kept alive
// for the agent.
struct CommandLine {
    explicit CommandLine(const sim::ScenarioJob& job);
    int argc() const { return static_cast<int>(words.size()); }
    // The job's words as shown.
    std::string JobWords() const;

    std::vector<std::string> words;
    std::vector<char*> argv;
};

// The older executable's last archive file, as a new[] text the agent owns.
char* LegacyLastArchFile();

}  // namespace demoagent
