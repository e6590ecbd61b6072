#pragma once

class CKyNetwork;
class EvEvent;

// The ending of the requesting agent's session, shared by both agent classes.
class RequesterSession {
public:
    // Disconnects and deletes `connection`, which becomes null. The requester
    // reads the run's last messages before the session ends, hence the pauses
    // around the disconnect; a failed disconnect is only logged.
    static void Close(EvEvent& event, const char* tag, CKyNetwork*& connection);
};
