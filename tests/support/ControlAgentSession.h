#pragma once

#include <chrono>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "tests/support/ChildProcess.h"

// One RMAN session's channels meeting the control agent, each in a process of
// its own, against the control agent's peer process (net/standin/ControlAgentPeer.h).
namespace controlagent {

const std::chrono::milliseconds c_limit{60000};

// The peer on `service`, answering `queries` channels with `jobId` (or with a
// message of `replyType` when not 0); listening when it returns.
std::unique_ptr<ChildProcess> StartPeer(const std::string& service, long long jobId, int queries,
                                        uint64_t replyType = 0);

// Runs `channels` copies of `channel` against a peer answering `jobId` and
// answers their reports. Each channel's query must have reached the peer as
// "query <commandId> subclient 5 instance 7 channel <n>".
std::vector<std::string> RunSession(const std::string& service, const std::string& commandId, long long jobId,
                                    const ChildProcess::Body& channel, int channels);

// The reports that say " started 1 ": channels that started the control agent.
int Starters(const std::vector<std::string>& reports);

}  // namespace controlagent
