#pragma once

#include <cstdint>
#include <memory>
#include <string>

#include "net/CSessionPort.h"
#include "net/kysDatabuf_v2.h"
#include "net/kysHostProtocolHeader.h"
#include "util/CXqError.h"

namespace CNSession {
class kysExecuteRemoteCommandType;
}

// Status handed to AbortConnection: what went wrong, for the peer.
struct KysAbortStatus {
    int kind = 0;
    int32_t code = 0;
    int value = 0;
    std::string text;
};

// One session of the network library.
//
// A session connects with Attach_RemoteService, or is accepted: Listen on a
// service, Accept into a peer session, then ReplyAttach answers the peer's
// attach. Attach_RemotePostMessage opens a post-message session to the Varnhub
// server; Attach_RemoteCommand asks the remote-command service of a host to
// start an executable, and the session's next receive answers whether it did.
//
// Time-outs are in seconds; 0 checks once without waiting. A wait that runs
// out of time fails and sets its time-out flag, when one is given.
//
// Threads: one thread may send while another receives, and the owner may end
// the session (Disconnect, ReplyDisconnect, AbortConnection, Reset) while
// another thread sends or receives; that thread's call then fails. The
// destructor must not run while another thread still uses the session.
class CKyNetwork {
public:
    CKyNetwork();
    ~CKyNetwork();
    CKyNetwork(const CKyNetwork&) = delete;
    CKyNetwork& operator=(const CKyNetwork&) = delete;

    // Closes whatever the session holds; it can then attach or listen anew.
    void Reset();

    CXqError Attach_RemoteService(const char* host, const char* service, const char* extra, int timeoutSec,
                                  bool flag = false);
    CXqError Attach_RemotePostMessage(const char* host, const char* service, int timeoutSec);
    CXqError Attach_RemoteCommand(const char* host, const CNSession::kysExecuteRemoteCommandType& command,
                                  const char* text1, const char* text2, int timeoutSec, bool flag = false);

    CXqError Listen(const char* service, const CSessionPort& port, int value);
    // Waits for a peer's attach and hands its connection to `peer`.
    CXqError Accept(CKyNetwork* peer, int timeoutSec, bool* timedOut = nullptr);
    // Answers the accepted peer's attach; a given message travels with the answer.
    CXqError ReplyAttach(int timeoutSec, kysDatabuf_v2* message = nullptr);

    CXqError SendXDRMessage(uint64_t msgType, kysDatabuf_v2& buffer, int value, int timeoutSec);
    // The buffer must hold at least the record of the arriving message type.
    CXqError ReceiveXDRMessage(uint64_t& msgType, kysDatabuf_v2& buffer, kysHostProtocolHeader& header, int value,
                               int timeoutSec, bool* timedOut = nullptr);
    CXqError FreeReceivedMessage(uint64_t msgType, kysDatabuf_v2& buffer);

    bool IsConnected() const;
    CXqError Disconnect(int timeoutSec);
    CXqError ReplyDisconnect(int timeoutSec);
    CXqError AbortConnection(const KysAbortStatus& status, int timeoutSec);

private:
    struct Impl;
    std::unique_ptr<Impl> m_impl;
};
