#pragma once

#include <atomic>
#include <cstdint>
#include <mutex>
#include <string>
#include <vector>

#include <sys/types.h>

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
// Services are local: each service name is a Unix-domain socket in the run
// directory (the setting ORA_RUN_DIR, default /tmp/kynet-<uid>), which must be
// a directory of the current user that nobody else can enter. Host names are
// accepted as the callers give them; every service is served on this machine.
// Both ends refuse a peer that runs as another user; the peer is checked once,
// when the connection is made.
//
// A session connects with Attach_RemoteService, or is accepted: Listen on a
// service, Accept into a peer session, then ReplyAttach answers the peer's
// attach. An attach to a service that nobody listens on yet waits, within its
// time-out, for the service to appear, so a peer may come before its listener.
// A listener publishes its socket only once it accepts connections, and one
// peer that connects without attaching holds up no other peer's attach.
// Messages are framed with a fixed header; the payload of each message type is
// encoded by its codec (standin/KysXdr.h), so pointers never cross the wire.
//
// Time-outs are in seconds; 0 checks once without waiting. A failed wait
// answers an error for which IsTimeout is true. Waits follow the utility
// library's clock, so a virtual clock makes them cost nothing.
//
// Threads: one thread may send while another receives, and the owner may end
// the session (Disconnect, ReplyDisconnect, AbortConnection, Reset) while
// another thread sends or receives; that thread's call then fails. The
// descriptor is closed only by those calls and by the destructor, never under
// a thread that is using it: a failed receive only shuts the connection down.
// The destructor must not run while another thread still uses the session.
//
// Attach_RemotePostMessage opens a post-message session to the simulated
// Varnhub server: its sends are recorded in the simulation, its receives find
// nothing. Attach_RemoteCommand asks the simulated remote-command service of a
// host to start an executable; the request is recorded and the session's next
// receive answers KELBRANT_CREAT_SUCCESS (a fault armed on the call refuses it).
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
    CXqError Accept(CKyNetwork* peer, int timeoutSec);
    // Answers the accepted peer's attach; a given message travels with the answer.
    CXqError ReplyAttach(int timeoutSec, kysDatabuf_v2* message = nullptr);

    CXqError SendXDRMessage(uint64_t msgType, kysDatabuf_v2& buffer, int value, int timeoutSec);
    // The buffer must hold at least the record of the arriving message type.
    CXqError ReceiveXDRMessage(uint64_t& msgType, kysDatabuf_v2& buffer, kysHostProtocolHeader& header, int value,
                               int timeoutSec);
    CXqError FreeReceivedMessage(uint64_t msgType, kysDatabuf_v2& buffer);

    bool IsConnected() const;
    CXqError Disconnect(int timeoutSec);
    CXqError ReplyDisconnect(int timeoutSec);
    CXqError AbortConnection(const KysAbortStatus& status, int timeoutSec);

    static bool IsTimeout(const CXqError& error);
    // The run directory, created owner-only when missing; empty when it is
    // not safe to use (not a directory, another owner, open to others).
    static std::string RunDirectory(std::string* why = nullptr);
    // The socket path of a service name, mapped to a safe file name.
    static std::string ServicePath(const std::string& service);

    // Name of the service this session attached to or accepted.
    const std::string& ServiceName() const { return m_service; }

private:
    // A connection to a listening session whose attach frame is not complete yet.
    struct Pending {
        int fd = -1;
        int64_t sinceMs = 0;  // real time of its arrival
        std::vector<unsigned char> bytes;
    };

    CXqError SendFrame(uint16_t kind, uint64_t msgType, const unsigned char* data, size_t size, int timeoutSec);
    // 1 frame read, 0 time-out, -1 error (errno set). Caller holds m_recvMutex.
    int ReadFrame(uint16_t& kind, uint64_t& msgType, int64_t timeoutMs);
    int ReadExact(unsigned char* data, size_t size, int64_t firstTimeoutMs);
    CXqError EndSession(int timeoutSec);
    // Ends the connection under both locks, after waking any thread blocked on it.
    void CloseConnection();
    // What a failed receive does: the connection is over, the descriptor stays
    // the owner's to close.
    void ShutDown();
    void StopListening();
    void Adopt(int fd, pid_t peerPid, uid_t peerUid, std::vector<unsigned char> leftover, const std::string& service);
    // 1 a pending connection completed its attach into `peer`, 0 not yet, -1 dropped.
    int AdvancePending(Pending& pending, CKyNetwork* peer);

    std::mutex m_sendMutex;  // one frame goes out at a time
    std::mutex m_recvMutex;  // one frame comes in at a time; guards the read buffer
    std::atomic<int> m_fd;
    std::atomic<bool> m_shut;
    pid_t m_peerPid;
    uid_t m_peerUid;                  // checked once, when the connection was made
    std::vector<unsigned char> m_in;  // bytes read ahead: [m_inStart, m_inEnd) are unread
    size_t m_inStart;
    size_t m_inEnd;
    std::vector<unsigned char> m_payload;
    std::vector<unsigned char> m_encoded;
    std::vector<unsigned char> m_frame;

    int m_listenFd;
    std::string m_listenPath;
    dev_t m_listenDev;
    ino_t m_listenIno;
    std::vector<Pending> m_pending;

    std::string m_service;
    std::atomic<bool> m_post;
    std::atomic<bool> m_remoteCommand;
    bool m_remoteCommandAnswered;
    bool m_attachPending;
    uint64_t m_sequence;
};
