#pragma once

#include <cstdint>
#include <functional>
#include <map>
#include <string>
#include <vector>

// The control agent of command-line jobs as the channels meet it: a process
// that listens on the control agent's service over the local network library
// and answers each channel's job-info query with the job id and the next
// channel number (1, 2, ...). The start request itself goes to the simulated
// remote-command service (sim/SimControlAgent.h).
//
// Run it in a process of its own. It serves `queries` queries (each on its own
// session, in arrival order) and answers 0; non-zero when it cannot listen or
// a channel's session fails before its query is read. `record` receives one
// line per query: "query <command id> subclient <id> instance <id> channel <n>".
namespace controlpeer {

struct PeerOptions {
    std::string service;
    int64_t jobId = 0;
    int queries = 1;
    int waitSec = 30;  // for each channel to attach and send
    // Answered in place of the job-info record when not 0 (a peer that speaks
    // another message).
    uint64_t replyType = 0;
};

int RunPeer(const PeerOptions& options, const std::function<void(const std::string&)>& record,
            const std::function<void()>& listening = nullptr);

// How the control agent reads the argument line of its start request: the
// words at blanks, as CommandLineToArgv splits them (quotes and their escapes
// undone), and each option ("-" and a name) with the word after it as its
// value, or an empty value when that word is an option too or there is none.
std::vector<std::string> ReadStartLineWords(const std::string& line);
std::multimap<std::string, std::string> ReadStartLineOptions(const std::string& line);

}  // namespace controlpeer
