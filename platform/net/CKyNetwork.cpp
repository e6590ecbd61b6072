#include "net/CKyNetwork.h"

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

#include <fcntl.h>
#include <poll.h>
#include <sys/inotify.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/types.h>
#include <sys/un.h>
#include <unistd.h>

#include "host/FileDescriptor.h"
#include "msg/CNSession/kysExecuteRemoteCommandType.h"
#include "net/KysOraMessages.h"
#include "net/OraControlAgentCreateJob_t.h"
#include "net/standin/KyFrame.h"
#include "net/standin/KyRunDirectory.h"
#include "net/standin/KysXdr.h"
#include "net/standin/kysDatabuf_v2Impl.h"
#include "sim/SimControlAgent.h"
#include "sim/Simulation.h"
#include "util/FXErrorUtil.h"
#include "util/KyTime.h"
#include "util/standin/HeldFileLock.h"
#include "util/standin/KyVirtualClock.h"

// The stand-in of the network library.
//
// Services are local: each service name is a Unix-domain socket in the run
// directory (net/standin/KyRunDirectory.h). Host names are accepted as the
// callers give them; every service is served on this machine. Both ends refuse
// a peer that runs as another user; the peer is checked once, when the
// connection is made. An attach to a service that nobody listens on yet waits,
// within its time-out, for the service to appear, so a peer may come before
// its listener. A listener publishes its socket only once it accepts
// connections, and one peer that connects without attaching holds up no other
// peer's attach. Messages are framed with a fixed header; the payload of each
// message type is encoded by its codec (standin/KysXdr.h), so pointers never
// cross the wire. Waits follow the utility library's clock, so a virtual clock
// makes them cost nothing.
//
// The descriptor is closed only by the calls that end a session and by the
// destructor, never under a thread that is using it: a failed receive only
// shuts the connection down.
//
// A session belongs to the process that made it. A child forked meanwhile
// holds a copy that shares the connection and the listening socket: when the
// copy ends (Reset, its destructor) it closes the child's descriptors and no
// more, neither shutting the connection down nor removing the socket file,
// which are the parent's still.
//
// A post-message session goes to the simulated Varnhub server: its sends are
// recorded in the simulation, its receives find nothing. A remote-command
// session records the request, and its next receive answers as the simulated
// remote-command service does (sim/SimControlAgent.h; a fault armed on the
// call refuses it).

#define NET_ERROR(errNo, ...) \
    FXErrorUtil::ErrorErrNo(FXCodeLocation(__FILE__, __PRETTY_FUNCTION__, __LINE__), (errNo), __VA_ARGS__)

namespace {

using kyframe::c_headerSize;
using kyframe::c_magic;
const uint32_t c_maxPayload = 1024 * 1024;
// An attach frame carries only a service name.
const uint32_t c_maxAttachPayload = 4096;
// Once a frame has begun, the rest must follow within this real time; a
// connection that has not completed its attach by then is dropped.
const int c_frameRestMs = 10000;
// Longest wait of an accept between looks at its pending connections.
const int c_waitSliceMs = 200;
// Bytes read ahead in one call, so that a small frame costs one read.
const size_t c_readAhead = 16 * 1024;
// How often a waiting attach looks for its service when the directory cannot
// be watched.
const uint32_t c_servicePollMs = 5;
const char* const c_listenLockName = "/.listen-lock";
const mode_t c_listenLockMode = 0600;
const mode_t c_socketMode = 0600;  // connecting needs write access: the owner's alone

typedef kyframe::Kind FrameKind;
using kyframe::eAbort;
using kyframe::eAttach;
using kyframe::eAttachReply;
using kyframe::eDisconnect;
using kyframe::eMessage;

// The simulated remote-command service's answer to a start request, as the
// session receives it: its message type and, for a failed create, the record,
// written into `buffer` when it holds one.
uint64_t AnswerControlAgentStart(kysDatabuf_v2& buffer)
{
    const sim::ControlAgentStartAnswer& answer = sim::GetControlAgentStartAnswer();
    const uint64_t type = answer.type ? answer.type : static_cast<uint64_t>(KELBRANT_CREAT_SUCCESS);
    if (type == KELBRANT_CREAT_FAILED && buffer.getData() && buffer.getSize() >= sizeof(OraControlAgentCreateJob_t)) {
        OraControlAgentCreateJob_t reply;
        reply.m_kind = answer.kind;
        reply.m_errorCode = answer.code;
        reply.m_errorText = kysDatabuf_v2::Impl::KeepText(buffer, answer.text.c_str(), answer.text.size());
        std::memcpy(buffer.getData(), &reply, sizeof(reply));
    }
    return type;
}

int64_t RealMs()
{
    using namespace std::chrono;
    return duration_cast<milliseconds>(steady_clock::now().time_since_epoch()).count();
}

int WaitFd(int fd, short events, int64_t timeoutMs)
{
    pollfd pfd{fd, events, 0};
    return KyVirtualClock::Poll(&pfd, 1, timeoutMs);
}

// A real-time wait for the rest of a frame: 1 ready, 0 time-out, -1 error.
int WaitRest(int fd, short events)
{
    pollfd pfd{fd, events, 0};
    int rc;
    do
        rc = ::poll(&pfd, 1, c_frameRestMs);
    while (rc < 0 && errno == EINTR);
    return rc;
}

bool WriteAll(int fd, const unsigned char* data, size_t size, int64_t timeoutMs)
{
    size_t done = 0;
    while (done < size) {
        const ssize_t n = ::send(fd, data + done, size - done, MSG_NOSIGNAL | MSG_DONTWAIT);
        if (n >= 0) {
            done += static_cast<size_t>(n);
            continue;
        }
        if (errno == EINTR)
            continue;
        if (errno != EAGAIN && errno != EWOULDBLOCK)
            return false;
        const int ready = WaitFd(fd, POLLOUT, timeoutMs > 0 ? timeoutMs : c_frameRestMs);
        if (ready <= 0) {
            if (ready == 0)
                errno = ETIMEDOUT;
            return false;
        }
    }
    return true;
}

void PutU32(unsigned char* p, uint32_t v)
{
    for (int i = 0; i < 4; ++i)
        p[i] = static_cast<unsigned char>(v >> (24 - 8 * i));
}

uint32_t GetU32(const unsigned char* p)
{
    return (uint32_t(p[0]) << 24) | (uint32_t(p[1]) << 16) | (uint32_t(p[2]) << 8) | uint32_t(p[3]);
}

uint16_t KindOf(const unsigned char* header) { return static_cast<uint16_t>((header[4] << 8) | header[5]); }

// False for a peer of another user; `pid` and `uid` are the peer's process and user.
bool PeerIsSameUser(int fd, pid_t& pid, uid_t& uid)
{
    ucred cred{};
    socklen_t length = sizeof(cred);
    if (::getsockopt(fd, SOL_SOCKET, SO_PEERCRED, &cred, &length) != 0)
        return false;
    pid = cred.pid;
    uid = cred.uid;
    return cred.uid == ::geteuid();
}

bool FillAddress(const std::string& path, sockaddr_un& address)
{
    std::memset(&address, 0, sizeof(address));
    address.sun_family = AF_UNIX;
    if (path.size() >= sizeof(address.sun_path))
        return false;
    std::memcpy(address.sun_path, path.c_str(), path.size() + 1);
    return true;
}

int64_t Ms(int timeoutSec) { return timeoutSec > 0 ? static_cast<int64_t>(timeoutSec) * 1000 : 0; }

// Serialises, across processes and threads, the check of a service's socket
// file with its replacement or removal, so that nobody removes a socket that
// another listener has just published.
class ListenLock : public HeldFileLock {
public:
    explicit ListenLock(const std::string& dir) : HeldFileLock(AT_FDCWD, dir + c_listenLockName, c_listenLockMode) {}
};

// Tells a waiting attach that something was published in the run directory.
class ServiceWatch {
public:
    explicit ServiceWatch(const std::string& dir) : m_fd(::inotify_init1(IN_NONBLOCK | IN_CLOEXEC))
    {
        if (m_fd.IsOpen() && ::inotify_add_watch(m_fd.Get(), dir.c_str(), IN_CREATE | IN_MOVED_TO) < 0)
            m_fd.Reset();
    }

    // Waits until the directory gained an entry or timeoutMs passed. Without a
    // watch (the user's watches used up) it looks again after a short pause.
    void Wait(int64_t timeoutMs)
    {
        if (!m_fd.IsOpen()) {
            KyMilliSleep(static_cast<uint32_t>(std::min<int64_t>(timeoutMs, c_servicePollMs)));
            return;
        }
        if (WaitFd(m_fd.Get(), POLLIN, timeoutMs) <= 0)
            return;
        char events[4096];
        while (::read(m_fd.Get(), events, sizeof(events)) > 0) {
        }
    }

private:
    FileDescriptor m_fd;
};

}  // namespace

// The stand-in's session: a Unix-domain socket, or a session of the
// simulated post-message or remote-command services.
struct CKyNetwork::Impl {
    // A connection to a listening session whose attach frame is not complete yet.
    struct Pending {
        int fd = -1;
        int64_t sinceMs = 0;  // real time of its arrival
        std::vector<unsigned char> bytes;
    };

    Impl();
    ~Impl() { Reset(); }

    void Reset();
    CXqError Attach_RemoteService(const char* host, const char* service, int timeoutSec);
    CXqError Attach_RemotePostMessage(const char* host, const char* service);
    CXqError Attach_RemoteCommand(const char* host, const CNSession::kysExecuteRemoteCommandType& command);
    CXqError Listen(const char* service);
    CXqError Accept(CKyNetwork* peer, int timeoutSec);
    CXqError ReplyAttach(int timeoutSec, kysDatabuf_v2* message);
    CXqError SendXDRMessage(uint64_t msgType, kysDatabuf_v2& buffer, int timeoutSec);
    CXqError ReceiveXDRMessage(uint64_t& msgType, kysDatabuf_v2& buffer, kysHostProtocolHeader& header, int timeoutSec);
    bool IsConnected() const;
    // Both ends end a session the same way.
    CXqError EndSession(int timeoutSec);
    CXqError AbortConnection(const KysAbortStatus& status, int timeoutSec);

    CXqError SendFrame(uint16_t kind, uint64_t msgType, const unsigned char* data, size_t size, int timeoutSec);
    // 1 frame read, 0 time-out, -1 error (errno set). Caller holds m_recvMutex.
    int ReadFrame(uint16_t& kind, uint64_t& msgType, int64_t timeoutMs);
    int ReadExact(unsigned char* data, size_t size, int64_t firstTimeoutMs);
    // Ends the connection under both locks, after waking any thread blocked on it.
    void CloseConnection();
    // What a failed receive does: the connection is over, the descriptor stays
    // the owner's to close.
    void ShutDown();
    void StopListening();
    // What Reset does in a forked child to a copy of its parent's sessions.
    void LetGoOfParents();
    // The state of a connection, and of the service a session is for, as a
    // session that never had one.
    void ForgetConnection();
    void ForgetService();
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
    pid_t m_owner;  // the process whose sessions these are
};

CKyNetwork::Impl::Impl()
    : m_fd(-1), m_shut(false), m_peerPid(0), m_peerUid(0), m_inStart(0), m_inEnd(0), m_listenFd(-1), m_listenDev(0),
      m_listenIno(0), m_post(false), m_remoteCommand(false), m_remoteCommandAnswered(false), m_attachPending(false),
      m_sequence(0), m_owner(::getpid())
{}

void CKyNetwork::Impl::ShutDown()
{
    const int fd = m_fd.load();
    if (fd >= 0 && !m_shut.exchange(true))
        ::shutdown(fd, SHUT_RDWR);
}

void CKyNetwork::Impl::CloseConnection()
{
    // Wake a thread blocked on the connection first; it lets go of the locks
    // once its call fails.
    const int fd = m_fd.load();
    if (fd >= 0)
        ::shutdown(fd, SHUT_RDWR);
    std::scoped_lock lock(m_sendMutex, m_recvMutex);
    const int owned = m_fd.exchange(-1);
    if (owned >= 0)
        ::close(owned);
    ForgetConnection();
}

void CKyNetwork::Impl::ForgetConnection()
{
    m_shut = false;
    m_peerPid = 0;
    m_peerUid = 0;
    m_inStart = 0;
    m_inEnd = 0;
    m_attachPending = false;
}

void CKyNetwork::Impl::ForgetService()
{
    m_service.clear();
    m_post = false;
    m_remoteCommand = false;
    m_remoteCommandAnswered = false;
}

void CKyNetwork::Impl::StopListening()
{
    for (Pending& pending : m_pending)
        ::close(pending.fd);
    m_pending.clear();
    if (m_listenFd < 0)
        return;
    {
        // Only the listener removes its socket file, and only while the file
        // is still its own.
        const std::string dir = m_listenPath.substr(0, m_listenPath.rfind('/'));
        ListenLock lock(dir);
        struct stat st {};
        if (::lstat(m_listenPath.c_str(), &st) == 0 && st.st_dev == m_listenDev && st.st_ino == m_listenIno)
            ::unlink(m_listenPath.c_str());
    }
    ::close(m_listenFd);
    m_listenFd = -1;
    m_listenPath.clear();
}

void CKyNetwork::Impl::LetGoOfParents()
{
    // No lock is taken: a thread of the parent may have held one at the fork,
    // and nobody in the child gives it back. The child has this thread alone.
    const int fd = m_fd.exchange(-1);
    if (fd >= 0)
        ::close(fd);
    for (Pending& pending : m_pending)
        ::close(pending.fd);
    m_pending.clear();
    if (m_listenFd >= 0)
        ::close(m_listenFd);
    m_listenFd = -1;
    m_listenPath.clear();
    ForgetConnection();
    ForgetService();
    // What the child makes through it from now on is its own.
    m_owner = ::getpid();
}

void CKyNetwork::Impl::Reset()
{
    if (m_owner != ::getpid()) {
        LetGoOfParents();
        return;
    }
    CloseConnection();
    std::scoped_lock lock(m_sendMutex, m_recvMutex);
    StopListening();
    ForgetService();
}

// The caller holds m_sendMutex.
CXqError CKyNetwork::Impl::SendFrame(uint16_t kind, uint64_t msgType, const unsigned char* data, size_t size,
                                     int timeoutSec)
{
    const int fd = m_fd.load();
    if (fd < 0 || m_shut)
        return NET_ERROR(ENOTCONN, "session is not connected");
    if (size > c_maxPayload)
        return NET_ERROR(EMSGSIZE, "message of %zu bytes is too large", size);
    m_frame.assign(c_headerSize, 0);
    unsigned char* header = m_frame.data();
    PutU32(header, c_magic);
    header[4] = static_cast<unsigned char>(kind >> 8);
    header[5] = static_cast<unsigned char>(kind);
    header[7] = 1;  // version
    PutU32(header + 8, static_cast<uint32_t>(msgType >> 32));
    PutU32(header + 12, static_cast<uint32_t>(msgType));
    PutU32(header + 16, static_cast<uint32_t>(size));
    PutU32(header + 20, static_cast<uint32_t>(++m_sequence));
    if (size)
        m_frame.insert(m_frame.end(), data, data + size);
    if (!WriteAll(fd, m_frame.data(), m_frame.size(), Ms(timeoutSec))) {
        const int err = errno;
        return NET_ERROR(err, "send failed: %s", std::strerror(err));
    }
    return CXqError::Success();
}

// Reads exactly size bytes, the first within firstTimeoutMs on the utility
// clock, the rest within c_frameRestMs of real time. 1 done, 0 time-out before
// the first byte, -1 error (errno set). The caller holds m_recvMutex.
int CKyNetwork::Impl::ReadExact(unsigned char* data, size_t size, int64_t firstTimeoutMs)
{
    size_t done = 0;
    while (done < size) {
        if (m_inStart < m_inEnd) {
            const size_t take = std::min(m_inEnd - m_inStart, size - done);
            std::memcpy(data + done, m_in.data() + m_inStart, take);
            m_inStart += take;
            done += take;
            continue;
        }
        const int fd = m_fd.load();
        if (fd < 0) {
            errno = ENOTCONN;
            return -1;
        }
        // Small reads go through the read-ahead buffer, large ones straight in.
        const bool direct = size - done >= c_readAhead;
        if (!direct && m_in.size() != c_readAhead)
            m_in.resize(c_readAhead);
        const ssize_t n = direct ? ::recv(fd, data + done, size - done, MSG_DONTWAIT)
                                 : ::recv(fd, m_in.data(), c_readAhead, MSG_DONTWAIT);
        if (n > 0) {
            if (direct) {
                done += static_cast<size_t>(n);
            } else {
                m_inStart = 0;
                m_inEnd = static_cast<size_t>(n);
            }
            continue;
        }
        if (n == 0) {
            errno = ECONNRESET;
            return -1;
        }
        if (errno == EINTR)
            continue;
        if (errno != EAGAIN && errno != EWOULDBLOCK)
            return -1;
        const int ready = done == 0 ? WaitFd(fd, POLLIN, firstTimeoutMs) : WaitRest(fd, POLLIN);
        if (ready == 0) {
            if (done == 0)
                return 0;
            errno = ETIMEDOUT;
            return -1;
        }
        if (ready < 0)
            return -1;
    }
    return 1;
}

// The caller holds m_recvMutex. The payload lands in m_payload.
int CKyNetwork::Impl::ReadFrame(uint16_t& kind, uint64_t& msgType, int64_t timeoutMs)
{
    unsigned char header[c_headerSize];
    const int rc = ReadExact(header, c_headerSize, timeoutMs);
    if (rc <= 0)
        return rc;
    const uint32_t magic = GetU32(header);
    const uint32_t length = GetU32(header + 16);
    // The header is checked before any payload is read.
    if (magic != c_magic || length > c_maxPayload) {
        errno = EPROTO;
        return -1;
    }
    kind = KindOf(header);
    msgType = (uint64_t(GetU32(header + 8)) << 32) | GetU32(header + 12);
    m_payload.resize(length);
    if (length && ReadExact(m_payload.data(), length, c_frameRestMs) <= 0) {
        if (errno == 0)
            errno = EPROTO;
        return -1;
    }
    return 1;
}

CXqError CKyNetwork::Impl::Attach_RemoteService(const char* host, const char* service, int timeoutSec)
{
    const std::string name = service ? service : "";
    if (sim::Hit(sim::call::CKyNetwork::Attach_RemoteService, {host ? host : "", name, std::to_string(timeoutSec)}))
        return NET_ERROR(ECONNREFUSED, "attach to [%s] refused", name.c_str());
    Reset();
    std::string why;
    const std::string dir = kynet::RunDirectory(&why);
    if (dir.empty())
        return NET_ERROR(EACCES, "%s", why.c_str());
    sockaddr_un address;
    if (name.empty() || !FillAddress(kynet::ServicePath(name), address))
        return NET_ERROR(ENAMETOOLONG, "service name [%s] cannot be served", name.c_str());

    const int64_t deadline = KyGetTimeMs() + Ms(timeoutSec);
    std::unique_ptr<ServiceWatch> watch;
    int fd = -1;
    for (;;) {
        fd = ::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
        if (fd < 0)
            return NET_ERROR(errno, "socket failed");
        if (::connect(fd, reinterpret_cast<sockaddr*>(&address), sizeof(address)) == 0)
            break;
        const int err = errno;
        ::close(fd);
        if (err != ENOENT && err != ECONNREFUSED)
            return NET_ERROR(err, "no service [%s]: %s", name.c_str(), std::strerror(err));
        // Nobody listens yet: watch for the service, then look once more so
        // that one published meanwhile is not missed.
        if (!watch) {
            watch.reset(new ServiceWatch(dir));
            continue;
        }
        const int64_t remaining = deadline - KyGetTimeMs();
        if (remaining <= 0)
            return NET_ERROR(err, "no service [%s]: %s", name.c_str(), std::strerror(err));
        watch->Wait(remaining);
    }
    pid_t pid = 0;
    uid_t uid = 0;
    if (!PeerIsSameUser(fd, pid, uid)) {
        ::close(fd);
        return NET_ERROR(EACCES, "service [%s] runs as another user", name.c_str());
    }
    {
        std::scoped_lock lock(m_sendMutex, m_recvMutex);
        m_peerPid = pid;
        m_peerUid = uid;
        m_fd = fd;
    }
    CXqError error;
    {
        std::lock_guard<std::mutex> lock(m_sendMutex);
        error = SendFrame(eAttach, 0, reinterpret_cast<const unsigned char*>(name.data()), name.size(), timeoutSec);
    }
    if (error.IsError()) {
        CloseConnection();
        return error;
    }
    uint16_t kind = 0;
    uint64_t type = 0;
    int rc;
    {
        std::lock_guard<std::mutex> lock(m_recvMutex);
        rc = ReadFrame(kind, type, std::max<int64_t>(deadline - KyGetTimeMs(), 0));
    }
    if (rc <= 0) {
        const int err = rc == 0 ? ETIMEDOUT : errno;
        CloseConnection();
        return NET_ERROR(err, "no answer to the attach to [%s]", name.c_str());
    }
    if (kind != eAttachReply) {
        CloseConnection();
        return NET_ERROR(ECONNREFUSED, "attach to [%s] was refused by the service", name.c_str());
    }
    std::scoped_lock lock(m_sendMutex, m_recvMutex);
    m_service = name;
    return CXqError::Success();
}

CXqError CKyNetwork::Impl::Attach_RemotePostMessage(const char* host, const char* service)
{
    Reset();
    if (sim::Hit(sim::call::CKyNetwork::Attach_RemotePostMessage, {host ? host : "", service ? service : ""}))
        return NET_ERROR(ECONNREFUSED, "post-message attach to [%s] refused", host ? host : "");
    m_post = true;
    m_service = service ? service : "";
    return CXqError::Success();
}

CXqError CKyNetwork::Impl::Attach_RemoteCommand(const char* host, const CNSession::kysExecuteRemoteCommandType& command)
{
    Reset();
    const std::string executable = command.getstring(2, 2);
    const std::string arguments = command.getstring(3, 6);
    if (sim::Hit(sim::call::CKyNetwork::Attach_RemoteCommand, {host ? host : "", executable, arguments}))
        return NET_ERROR(ECONNREFUSED, "remote command [%s] refused by [%s]", executable.c_str(), host ? host : "");
    m_remoteCommand = true;
    m_service = executable;
    return CXqError::Success();
}

CXqError CKyNetwork::Impl::Listen(const char* service)
{
    const std::string name = service ? service : "";
    if (sim::Hit(sim::call::CKyNetwork::Listen, {name}))
        return NET_ERROR(EADDRINUSE, "listen on [%s] refused", name.c_str());
    Reset();
    std::string why;
    const std::string dir = kynet::RunDirectory(&why);
    if (dir.empty())
        return NET_ERROR(EACCES, "%s", why.c_str());
    const std::string path = kynet::ServicePath(name);
    sockaddr_un address;
    if (name.empty() || !FillAddress(path, address))
        return NET_ERROR(ENAMETOOLONG, "service name [%s] cannot be served", name.c_str());
    // The socket is bound under a private name and published by a rename once
    // it listens, so an attach never finds it before it accepts.
    static std::atomic<unsigned> s_bound{0};
    const std::string temp = dir + "/.l" + std::to_string(::getpid()) + "-" + std::to_string(++s_bound);
    sockaddr_un tempAddress;
    if (!FillAddress(temp, tempAddress))
        return NET_ERROR(ENAMETOOLONG, "run directory [%s] is too long for a socket", dir.c_str());

    ListenLock lock(dir);
    if (!lock.Held())
        return NET_ERROR(errno, "cannot lock the run directory [%s]", dir.c_str());
    struct stat st {};
    if (::lstat(path.c_str(), &st) == 0) {
        if (!S_ISSOCK(st.st_mode))
            return NET_ERROR(EEXIST, "[%s] exists and is no socket", path.c_str());
        // A socket nobody answers on is left over from a process that ended;
        // the rename below replaces it.
        const int probe = ::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
        const bool live = probe >= 0 && ::connect(probe, reinterpret_cast<sockaddr*>(&address), sizeof(address)) == 0;
        if (probe >= 0)
            ::close(probe);
        if (live)
            return NET_ERROR(EADDRINUSE, "service [%s] is already served", name.c_str());
    }
    const int fd = ::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
    if (fd < 0)
        return NET_ERROR(errno, "socket failed");
    // The socket gets its mode after the bind, in the owner-only run folder
    // where nobody else can reach it meanwhile: the umask is the host's, for
    // all its threads, and not ours to change even for a moment.
    if (::bind(fd, reinterpret_cast<sockaddr*>(&tempAddress), sizeof(tempAddress)) != 0 ||
        ::chmod(temp.c_str(), c_socketMode) != 0 || ::listen(fd, SOMAXCONN) != 0 ||
        ::rename(temp.c_str(), path.c_str()) != 0 || ::lstat(path.c_str(), &st) != 0) {
        const int err = errno;
        ::unlink(temp.c_str());
        ::close(fd);
        return NET_ERROR(err, "cannot listen on [%s]: %s", name.c_str(), std::strerror(err));
    }
    m_listenFd = fd;
    m_listenPath = path;
    m_listenDev = st.st_dev;
    m_listenIno = st.st_ino;
    m_service = name;
    return CXqError::Success();
}

void CKyNetwork::Impl::Adopt(int fd, pid_t peerPid, uid_t peerUid, std::vector<unsigned char> leftover,
                             const std::string& service)
{
    Reset();
    std::scoped_lock lock(m_sendMutex, m_recvMutex);
    m_fd = fd;
    m_peerPid = peerPid;
    m_peerUid = peerUid;
    // Whatever the peer sent after its attach is read first.
    m_in.resize(std::max(c_readAhead, leftover.size()));
    std::copy(leftover.begin(), leftover.end(), m_in.begin());
    m_inStart = 0;
    m_inEnd = leftover.size();
    m_service = service;
    m_attachPending = true;
}

int CKyNetwork::Impl::AdvancePending(Pending& pending, CKyNetwork* peer)
{
    unsigned char chunk[1024];
    for (;;) {
        const ssize_t n = ::recv(pending.fd, chunk, sizeof(chunk), MSG_DONTWAIT);
        if (n > 0) {
            pending.bytes.insert(pending.bytes.end(), chunk, chunk + n);
            if (pending.bytes.size() > c_headerSize + c_maxAttachPayload)
                break;
            continue;
        }
        if (n < 0 && errno == EINTR)
            continue;
        if (n == 0 || (errno != EAGAIN && errno != EWOULDBLOCK))
            return -1;
        break;
    }
    if (pending.bytes.size() < c_headerSize)
        return 0;
    const unsigned char* header = pending.bytes.data();
    const uint32_t length = GetU32(header + 16);
    if (GetU32(header) != c_magic || KindOf(header) != eAttach || length > c_maxAttachPayload)
        return -1;
    if (pending.bytes.size() < c_headerSize + length)
        return 0;
    const std::string wanted(pending.bytes.begin() + c_headerSize, pending.bytes.begin() + c_headerSize + length);
    if (wanted != m_service)
        return -1;
    std::vector<unsigned char> leftover(pending.bytes.begin() + c_headerSize + length, pending.bytes.end());
    pid_t pid = 0;
    uid_t uid = 0;
    PeerIsSameUser(pending.fd, pid, uid);
    peer->m_impl->Adopt(pending.fd, pid, uid, std::move(leftover), m_service);
    pending.fd = -1;
    return 1;
}

CXqError CKyNetwork::Impl::Accept(CKyNetwork* peer, int timeoutSec)
{
    if (sim::Hit(sim::call::CKyNetwork::Accept, {m_service, std::to_string(timeoutSec)}))
        return NET_ERROR(ECONNABORTED, "accept on [%s] failed", m_service.c_str());
    if (m_listenFd < 0 || !peer)
        return NET_ERROR(EINVAL, "session is not listening");
    const int64_t deadline = KyGetTimeMs() + Ms(timeoutSec);
    std::vector<pollfd> fds;
    for (;;) {
        // Connections that never completed their attach have had their time.
        const int64_t now = RealMs();
        for (auto it = m_pending.begin(); it != m_pending.end();) {
            if (now - it->sinceMs > c_frameRestMs) {
                ::close(it->fd);
                it = m_pending.erase(it);
            } else {
                ++it;
            }
        }
        fds.assign(1, pollfd{m_listenFd, POLLIN, 0});
        for (const Pending& pending : m_pending)
            fds.push_back(pollfd{pending.fd, POLLIN, 0});
        const int64_t remaining = deadline - KyGetTimeMs();
        int64_t wait = remaining > 0 ? remaining : 0;
        if (!m_pending.empty())
            wait = std::min<int64_t>(wait, c_waitSliceMs);
        const int ready = KyVirtualClock::Poll(fds.data(), fds.size(), wait);
        if (ready < 0)
            return NET_ERROR(errno, "accept wait failed");
        // Every pending connection that has something to say is heard, so
        // that a silent one holds up nobody.
        for (size_t i = 1; ready > 0 && i < fds.size(); ++i) {
            if (!fds[i].revents)
                continue;
            auto it =
                std::find_if(m_pending.begin(), m_pending.end(), [&](const Pending& p) { return p.fd == fds[i].fd; });
            if (it == m_pending.end())
                continue;
            const int state = AdvancePending(*it, peer);
            if (state == 1) {
                m_pending.erase(it);
                return CXqError::Success();
            }
            if (state < 0) {
                ::close(it->fd);
                m_pending.erase(it);
            }
        }
        if (ready > 0 && fds[0].revents) {
            const int fd = ::accept4(m_listenFd, nullptr, nullptr, SOCK_CLOEXEC);
            if (fd < 0) {
                if (errno != EINTR && errno != EAGAIN && errno != ECONNABORTED)
                    return NET_ERROR(errno, "accept failed");
            } else {
                pid_t pid = 0;
                uid_t uid = 0;
                if (!PeerIsSameUser(fd, pid, uid)) {
                    ::close(fd);
                    sim::Simulation::Get().Log(
                        {"Error", -1, "CKyNetwork::Accept", "refused a peer of another user on [" + m_service + "]"});
                } else {
                    Pending pending;
                    pending.fd = fd;
                    pending.sinceMs = RealMs();
                    m_pending.push_back(std::move(pending));
                    const int state = AdvancePending(m_pending.back(), peer);
                    if (state == 1) {
                        m_pending.pop_back();
                        return CXqError::Success();
                    }
                    if (state < 0) {
                        ::close(fd);
                        m_pending.pop_back();
                    }
                }
            }
            continue;
        }
        if (ready == 0 && remaining <= 0)
            return NET_ERROR(ETIMEDOUT, "nobody attached to [%s] in %d seconds", m_service.c_str(), timeoutSec);
    }
}

CXqError CKyNetwork::Impl::ReplyAttach(int timeoutSec, kysDatabuf_v2* message)
{
    std::lock_guard<std::mutex> lock(m_sendMutex);
    if (sim::Hit(sim::call::CKyNetwork::ReplyAttach, {m_service}))
        return NET_ERROR(ECONNABORTED, "reply to the attach on [%s] failed", m_service.c_str());
    if (!m_attachPending)
        return NET_ERROR(EINVAL, "no attach to answer");
    std::string why;
    if (message && !kysxdr::Encode(0, *message, m_encoded, why))
        return NET_ERROR(EINVAL, "%s", why.c_str());
    const size_t size = message ? m_encoded.size() : 0;
    CXqError error = SendFrame(eAttachReply, 0, m_encoded.data(), size, timeoutSec);
    if (!error.IsError())
        m_attachPending = false;
    return error;
}

CXqError CKyNetwork::Impl::SendXDRMessage(uint64_t msgType, kysDatabuf_v2& buffer, int timeoutSec)
{
    std::lock_guard<std::mutex> lock(m_sendMutex);
    if (sim::Hit(sim::call::CKyNetwork::SendXDRMessage, {sim::Hex(msgType), m_service}))
        return NET_ERROR(EPIPE, "send of %s failed", sim::Hex(msgType).c_str());
    std::string why;
    if (!kysxdr::Encode(msgType, buffer, m_encoded, why))
        return NET_ERROR(EINVAL, "message %s not sent: %s", sim::Hex(msgType).c_str(), why.c_str());
    if (m_post || m_remoteCommand)
        return CXqError::Success();
    return SendFrame(eMessage, msgType, m_encoded.data(), m_encoded.size(), timeoutSec);
}

CXqError CKyNetwork::Impl::ReceiveXDRMessage(uint64_t& msgType, kysDatabuf_v2& buffer, kysHostProtocolHeader& header,
                                             int timeoutSec)
{
    if (m_remoteCommand && !m_remoteCommandAnswered) {
        m_remoteCommandAnswered = true;
        kysDatabuf_v2::Impl::FreeTexts(buffer);
        msgType = AnswerControlAgentStart(buffer);
        header = kysHostProtocolHeader();
        header.msgType = msgType;
        return CXqError::Success();
    }
    if (m_post || m_remoteCommand) {
        if (timeoutSec > 0)
            KyMilliSleep(static_cast<uint32_t>(Ms(timeoutSec)));
        return NET_ERROR(ETIMEDOUT, "nothing to receive");
    }
    std::lock_guard<std::mutex> lock(m_recvMutex);
    if (m_fd < 0 || m_shut)
        return NET_ERROR(ENOTCONN, "session is not connected");
    uint16_t kind = 0;
    uint64_t type = 0;
    errno = 0;
    const int rc = ReadFrame(kind, type, Ms(timeoutSec));
    if (rc == 0)
        return NET_ERROR(ETIMEDOUT, "no message in %d seconds", timeoutSec);
    if (rc < 0) {
        const int err = errno ? errno : EPROTO;
        ShutDown();
        return NET_ERROR(err, "receive failed: %s", std::strerror(err));
    }
    if (kind == eDisconnect || kind == eAbort) {
        ShutDown();
        return NET_ERROR(ECONNRESET, "peer ended the session");
    }
    if (kind != eMessage) {
        ShutDown();
        return NET_ERROR(EPROTO, "unexpected frame kind %u", kind);
    }
    std::string why;
    if (!kysxdr::Decode(type, m_payload.data(), m_payload.size(), buffer, why)) {
        sim::Hit(sim::call::CKyNetwork::ReceiveXDRMessage, {sim::Hex(type), m_service, "rejected"});
        return NET_ERROR(EBADMSG, "message %s rejected: %s", sim::Hex(type).c_str(), why.c_str());
    }
    msgType = type;
    header = kysHostProtocolHeader();
    header.msgType = type;
    header.payloadLength = m_payload.size();
    header.senderPid = static_cast<uint64_t>(m_peerPid);
    header.senderUid = static_cast<uint64_t>(m_peerUid);
    sim::Hit(sim::call::CKyNetwork::ReceiveXDRMessage, {sim::Hex(type), m_service});
    return CXqError::Success();
}

bool CKyNetwork::Impl::IsConnected() const { return m_post || m_remoteCommand || (m_fd >= 0 && !m_shut); }

CXqError CKyNetwork::Impl::EndSession(int timeoutSec)
{
    {
        std::lock_guard<std::mutex> lock(m_sendMutex);
        if (m_fd >= 0 && !m_shut)
            SendFrame(eDisconnect, 0, nullptr, 0, timeoutSec);
    }
    CloseConnection();
    m_post = false;
    m_remoteCommand = false;
    return CXqError::Success();
}

CXqError CKyNetwork::Impl::AbortConnection(const KysAbortStatus& status, int timeoutSec)
{
    sim::Hit(sim::call::CKyNetwork::AbortConnection,
             {std::to_string(status.kind), std::to_string(status.code), std::to_string(status.value), status.text});
    {
        std::lock_guard<std::mutex> lock(m_sendMutex);
        if (m_fd >= 0 && !m_shut) {
            kysxdr::Writer out;
            out.U32(static_cast<uint32_t>(status.kind));
            out.U32(static_cast<uint32_t>(status.code));
            out.U32(static_cast<uint32_t>(status.value));
            out.Text(status.text.c_str());
            SendFrame(eAbort, 0, out.Bytes().data(), out.Bytes().size(), timeoutSec);
        }
    }
    CloseConnection();
    return CXqError::Success();
}

namespace {

// The time-out flag of a wait: set when the error is the wait's time-out.
CXqError Reported(const CXqError& error, bool* timedOut)
{
    if (timedOut)
        *timedOut = error.IsError() && error.Detail() && error.Detail()->errNo == ETIMEDOUT;
    return error;
}

}  // namespace

CKyNetwork::CKyNetwork() : m_impl(new Impl) {}

CKyNetwork::~CKyNetwork() = default;

void CKyNetwork::Reset() { m_impl->Reset(); }

CXqError CKyNetwork::Attach_RemoteService(const char* host, const char* service, const char* extra, int timeoutSec,
                                          bool flag)
{
    return m_impl->Attach_RemoteService(host, service, timeoutSec);
}

CXqError CKyNetwork::Attach_RemotePostMessage(const char* host, const char* service, int timeoutSec)
{
    return m_impl->Attach_RemotePostMessage(host, service);
}

CXqError CKyNetwork::Attach_RemoteCommand(const char* host, const CNSession::kysExecuteRemoteCommandType& command,
                                          const char* text1, const char* text2, int timeoutSec, bool flag)
{
    return m_impl->Attach_RemoteCommand(host, command);
}

CXqError CKyNetwork::Listen(const char* service, const CSessionPort& port, int value)
{
    return m_impl->Listen(service);
}

CXqError CKyNetwork::Accept(CKyNetwork* peer, int timeoutSec, bool* timedOut)
{
    return Reported(m_impl->Accept(peer, timeoutSec), timedOut);
}

CXqError CKyNetwork::ReplyAttach(int timeoutSec, kysDatabuf_v2* message)
{
    return m_impl->ReplyAttach(timeoutSec, message);
}

CXqError CKyNetwork::SendXDRMessage(uint64_t msgType, kysDatabuf_v2& buffer, int value, int timeoutSec)
{
    return m_impl->SendXDRMessage(msgType, buffer, timeoutSec);
}

CXqError CKyNetwork::ReceiveXDRMessage(uint64_t& msgType, kysDatabuf_v2& buffer, kysHostProtocolHeader& header,
                                       int value, int timeoutSec, bool* timedOut)
{
    return Reported(m_impl->ReceiveXDRMessage(msgType, buffer, header, timeoutSec), timedOut);
}

CXqError CKyNetwork::FreeReceivedMessage(uint64_t msgType, kysDatabuf_v2& buffer)
{
    // Text references in the record point into the buffer: clear them before
    // the texts go.
    if (kysDatabuf_v2::Impl::TextCount(buffer))
        kysxdr::ClearTexts(msgType, buffer);
    kysDatabuf_v2::Impl::FreeTexts(buffer);
    return CXqError::Success();
}

bool CKyNetwork::IsConnected() const { return m_impl->IsConnected(); }

// Both ends end a session the same way; each records the call under its own
// name first.
CXqError CKyNetwork::Disconnect(int timeoutSec)
{
    sim::Hit(sim::call::CKyNetwork::Disconnect, {m_impl->m_service});
    return m_impl->EndSession(timeoutSec);
}

CXqError CKyNetwork::ReplyDisconnect(int timeoutSec)
{
    sim::Hit(sim::call::CKyNetwork::ReplyDisconnect, {m_impl->m_service});
    return m_impl->EndSession(timeoutSec);
}

CXqError CKyNetwork::AbortConnection(const KysAbortStatus& status, int timeoutSec)
{
    return m_impl->AbortConnection(status, timeoutSec);
}
