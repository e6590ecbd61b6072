#pragma once

#include <cstdint>
#include <map>
#include <mutex>

class CKyNetwork;

// Sessions of a serving process, kept by id. A session acquired is lent to the
// caller until it is released; the server keeps ownership.
class CKyNetworkServer {
public:
    CKyNetworkServer();
    ~CKyNetworkServer();

    // Takes ownership of a session under an id; false when the id is taken.
    bool AddSession(int64_t sessionId, CKyNetwork* session);
    // The session of the id, or null when there is none or it is lent out.
    CKyNetwork* AcquireSession(int64_t sessionId);
    void ReleaseSession(int64_t sessionId);

private:
    struct Entry {
        CKyNetwork* session = nullptr;
        bool lent = false;
    };
    std::mutex m_mutex;
    std::map<int64_t, Entry> m_sessions;
};
