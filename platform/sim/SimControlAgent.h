#pragma once

#include <cstdint>
#include <string>

// The control agent of command-line jobs as the simulated remote-command
// service holds it: how it answers a start request
// (CKyNetwork::Attach_RemoteCommand). The peer that answers the channels'
// job-info queries in its place is a stand-in of the network library
// (net/standin/ControlAgentPeer.h).
namespace sim {

// How the simulated remote-command service answers a start request of the
// control agent: KELBRANT_CREAT_SUCCESS unless a test sets another answer
// (until the simulation is reset). A KELBRANT_CREAT_FAILED answer carries the
// create-failed record with the kind, text and code given.
struct ControlAgentStartAnswer {
    uint64_t type = 0;  // 0: created
    int32_t kind = 0;
    std::string text;
    int32_t code = 0;
};
void SetControlAgentStartAnswer(const ControlAgentStartAnswer& answer);
const ControlAgentStartAnswer& GetControlAgentStartAnswer();

}  // namespace sim
