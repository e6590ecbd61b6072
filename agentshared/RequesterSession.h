#pragma once

#include <cstdint>

class CKyNetwork;
class EvEvent;

// The ending of the requesting agent's session, shared by both agent classes.
class RequesterSession {
public:
    // Each of the two pauses around the disconnect.
    static constexpr uint32_t c_disconnectPauseMs = 900;

    // Disconnects and deletes `connection`, which becomes null. The requester
    // reads the run's last messages before the session ends, hence the pauses
    // around the disconnect; a failed disconnect is only logged.
    static void Close(EvEvent& event, const char* tag, CKyNetwork*& connection);
};
