#pragma once

#include <cstddef>
#include <set>
#include <sstream>
#include <string>
#include <utility>
#include <vector>

#include "sim/Simulation.h"

// The calls to the simulated server that each step of the demo's job makes,
// listed in the job's report under the step.
namespace demoagent {

// Calls to the server collected while a step runs, printed after it.
class ServerCalls {
public:
    ServerCalls();
    ~ServerCalls();
    std::vector<std::string> Take();
    // Whether a call, as recorded ("name(arg1, arg2)"), was made in any step.
    bool Made(const std::string& call) const { return m_made.count(call) != 0; }
    // The pending reasons and events since the last look, as recorded, in the
    // order they were made: an argument's text may hold anything, ", " too.
    std::vector<std::pair<bool, sim::CallRecord>> TakeReasons(const std::vector<std::string>& lines);

private:
    std::ostringstream m_calls;
    std::set<std::string> m_made;
    size_t m_pendingSeen;
    size_t m_eventsSeen;
};

// Control bytes inside an argument (such as the separator of the backup
// parameters) are shown as \xNN.
void PrintCalls(const std::vector<std::string>& calls, const char* indent = "      ");

// Pending reasons and events among the calls of a step: the message id is
// their first argument, the text their last.
void PrintPendingReasons(ServerCalls& calls, const std::vector<std::string>& made);

}  // namespace demoagent
