#pragma once

#include <cstdint>
#include <map>
#include <string>
#include <vector>

// The simulated scheduler's records: per job, the on-demand content lines of
// its schedule and its task options by number (texts, as the scheduler
// hands them out).
//
// Scenario sections (each repeats, one line or option per occurrence):
//   [odcontent]        job = 1234, line = ORCL+run { backup database; }
//   [scheduleroption]  job = 1234, option = 12, value = 3
namespace sim {

class SimScheduler {
public:
    static SimScheduler& Get();

    SimScheduler& AddContentLine(int64_t jobId, const std::string& line);
    SimScheduler& SetTaskOption(int64_t jobId, int option, const std::string& value);
    // The job's content lines in the order added (none for an unknown job).
    std::vector<std::string> ContentLines(int64_t jobId) const;
    // False when the job has no such option.
    bool TaskOption(int64_t jobId, int option, std::string& value) const;

    void Reset();

private:
    SimScheduler();
    std::map<int64_t, std::vector<std::string>> m_content;
    std::map<std::pair<int64_t, int>, std::string> m_options;
};

inline SimScheduler& Scheduler() { return SimScheduler::Get(); }

}  // namespace sim
