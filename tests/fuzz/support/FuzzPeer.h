#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>

#include "net/CKyNetwork.h"

namespace fuzz {

// A session of the network library with a local peer that does not use it:
// the peer attaches as any peer would, and after that its bytes are the
// input's, written as they come, however they frame.
class RawPeer {
public:
    RawPeer();
    ~RawPeer();
    RawPeer(const RawPeer&) = delete;
    RawPeer& operator=(const RawPeer&) = delete;

    // The library's end of the session.
    CKyNetwork& Session() { return *m_session; }
    // Hands the session to its new owner (who deletes it).
    CKyNetwork* Release() { return m_session.release(); }
    // Writes what fits the socket's buffer, then ends the peer's writing: the
    // end of the input is the end of the stream.
    void Send(const uint8_t* data, size_t size);
    // What the peer has been sent, up to the end of the stream or `limit`.
    std::string Received(size_t limit);

private:
    int m_raw;
    std::unique_ptr<CKyNetwork> m_session;
};

}  // namespace fuzz
