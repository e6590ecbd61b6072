#pragma once

#include <cstdint>
#include <memory>

class CKyNetwork;

// Sessions of a serving process, kept by id. A session acquired is lent to the
// caller until it is released; the server keeps ownership.
class CKyNetworkServer {
public:
    CKyNetworkServer();
    ~CKyNetworkServer();
    CKyNetworkServer(const CKyNetworkServer&) = delete;
    CKyNetworkServer& operator=(const CKyNetworkServer&) = delete;

    // The session of the id, or null when there is none or it is lent out.
    CKyNetwork* AcquireSession(int64_t sessionId);
    void ReleaseSession(int64_t sessionId);

    // The implementation's own state.
    struct Impl;

private:
    std::unique_ptr<Impl> m_impl;
};
