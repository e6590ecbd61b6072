#include "net/CKyNetwork.h"

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include <fcntl.h>
#include <poll.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/types.h>
#include <sys/un.h>
#include <unistd.h>

#include "msg/CNSession/kysExecuteRemoteCommandType.h"
#include "net/KysOraMessages.h"
#include "net/standin/KysXdr.h"
#include "sim/Simulation.h"
#include "util/FXErrorUtil.h"
#include "util/KyTime.h"
#include "util/standin/KyVirtualClock.h"

#define NET_ERROR(errNo, ...) \
    FXErrorUtil::ErrorErrNo(FXCodeLocation(__FILE__, __PRETTY_FUNCTION__, __LINE__), (errNo), __VA_ARGS__)

namespace {

const uint32_t kMagic = 0x4B594E31;  // "KYN1"
const size_t kHeaderSize = 24;
const uint32_t kMaxPayload = 1024 * 1024;
// Once a frame has begun, the rest must follow within this real time.
const int kFrameRestMs = 10000;

enum FrameKind : uint16_t {
    kAttach = 1,
    kAttachReply = 2,
    kMessage = 3,
    kDisconnect = 4,
    kAbort = 5,
};

struct Frame {
    uint16_t kind = 0;
    uint64_t msgType = 0;
    std::vector<unsigned char> payload;
};

// Waits until fd is ready for `events`: 1 ready, 0 time-out, -1 error. On the
// virtual clock the wait advances the clock in steps and polls without
// blocking, so a long time-out costs little real time.
int WaitFd(int fd, short events, int64_t timeoutMs)
{
    const int64_t deadline = KyGetTimeMs() + (timeoutMs > 0 ? timeoutMs : 0);
    for (;;) {
        const int64_t remaining = deadline - KyGetTimeMs();
        int sliceMs = 0;
        if (remaining > 0)
            sliceMs = KyVirtualClock::IsEnabled() ? 1 : static_cast<int>(remaining > 200 ? 200 : remaining);
        pollfd pfd{fd, events, 0};
        const int rc = ::poll(&pfd, 1, sliceMs);
        if (rc < 0) {
            if (errno == EINTR)
                continue;
            return -1;
        }
        if (rc > 0)
            return 1;
        if (remaining <= 0)
            return 0;
        if (KyVirtualClock::IsEnabled())
            KyMilliSleep(static_cast<uint32_t>(remaining > 1000 ? 1000 : remaining));
    }
}

// Reads exactly size bytes, the first within timeoutMs on the utility clock,
// the rest within kFrameRestMs of real time. 1 done, 0 time-out before the
// first byte, -1 error (errno set; 0 for an orderly close).
int ReadExact(int fd, unsigned char* data, size_t size, int64_t firstTimeoutMs)
{
    size_t done = 0;
    while (done < size) {
        const int ready = done == 0 ? WaitFd(fd, POLLIN, firstTimeoutMs) : [&] {
            pollfd pfd{fd, POLLIN, 0};
            int rc;
            do
                rc = ::poll(&pfd, 1, kFrameRestMs);
            while (rc < 0 && errno == EINTR);
            return rc;
        }();
        if (ready == 0) {
            if (done == 0)
                return 0;
            errno = ETIMEDOUT;
            return -1;
        }
        if (ready < 0)
            return -1;
        const ssize_t n = ::recv(fd, data + done, size - done, 0);
        if (n == 0) {
            errno = ECONNRESET;
            return -1;
        }
        if (n < 0) {
            if (errno == EINTR || errno == EAGAIN)
                continue;
            return -1;
        }
        done += static_cast<size_t>(n);
    }
    return 1;
}

bool WriteAll(int fd, const unsigned char* data, size_t size, int64_t timeoutMs)
{
    size_t done = 0;
    while (done < size) {
        const int ready = WaitFd(fd, POLLOUT, timeoutMs > 0 ? timeoutMs : kFrameRestMs);
        if (ready <= 0) {
            if (ready == 0)
                errno = ETIMEDOUT;
            return false;
        }
        const ssize_t n = ::send(fd, data + done, size - done, MSG_NOSIGNAL);
        if (n < 0) {
            if (errno == EINTR || errno == EAGAIN)
                continue;
            return false;
        }
        done += static_cast<size_t>(n);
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

// 1 frame read, 0 time-out, -1 error (errno set, EPROTO for a bad frame).
int ReadFrame(int fd, Frame& frame, int64_t timeoutMs)
{
    unsigned char header[kHeaderSize];
    const int rc = ReadExact(fd, header, kHeaderSize, timeoutMs);
    if (rc <= 0)
        return rc;
    const uint32_t magic = GetU32(header);
    const uint32_t length = GetU32(header + 16);
    // The header is checked before any payload is read.
    if (magic != kMagic || length > kMaxPayload) {
        errno = EPROTO;
        return -1;
    }
    frame.kind = static_cast<uint16_t>((header[4] << 8) | header[5]);
    frame.msgType = (uint64_t(GetU32(header + 8)) << 32) | GetU32(header + 12);
    frame.payload.assign(length, 0);
    if (length && ReadExact(fd, frame.payload.data(), length, kFrameRestMs) <= 0) {
        if (errno == 0)
            errno = EPROTO;
        return -1;
    }
    return 1;
}

bool PeerIsSameUser(int fd, uint64_t* pid = nullptr)
{
    ucred cred{};
    socklen_t length = sizeof(cred);
    if (::getsockopt(fd, SOL_SOCKET, SO_PEERCRED, &cred, &length) != 0)
        return false;
    if (pid)
        *pid = static_cast<uint64_t>(cred.pid);
    return cred.uid == ::geteuid();
}

std::string SafeFileName(const std::string& service)
{
    static const char* hex = "0123456789abcdef";
    std::string out = "svc-";
    for (unsigned char c : service) {
        if ((c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '_' || c == '-' ||
            c == '.')
            out += static_cast<char>(c);
        else {
            out += '%';
            out += hex[c >> 4];
            out += hex[c & 15];
        }
    }
    return out;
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

int64_t Ms(int timeoutSec)
{
    return timeoutSec > 0 ? static_cast<int64_t>(timeoutSec) * 1000 : 0;
}

}  // namespace

CKyNetwork::CKyNetwork()
    : m_fd(-1), m_listenFd(-1), m_post(false), m_remoteCommand(false), m_remoteCommandAnswered(false),
      m_attachPending(false), m_sequence(0)
{
}

CKyNetwork::~CKyNetwork()
{
    Reset();
}

void CKyNetwork::CloseConnection()
{
    if (m_fd >= 0)
        ::close(m_fd);
    m_fd = -1;
    m_attachPending = false;
}

void CKyNetwork::Reset()
{
    CloseConnection();
    if (m_listenFd >= 0) {
        ::close(m_listenFd);
        // Only the listener removes its socket file.
        ::unlink(m_listenPath.c_str());
    }
    m_listenFd = -1;
    m_listenPath.clear();
    m_service.clear();
    m_post = false;
    m_remoteCommand = false;
    m_remoteCommandAnswered = false;
}

bool CKyNetwork::IsTimeout(const CXqError& error)
{
    return error.IsError() && error.Detail() && error.Detail()->errNo == ETIMEDOUT;
}

std::string CKyNetwork::RunDirectory(std::string* why)
{
    const char* configured = std::getenv("ORA_RUN_DIR");
    std::string dir = configured && *configured ? configured : "/tmp/kynet-" + std::to_string(::geteuid());
    ::mkdir(dir.c_str(), 0700);
    struct stat st{};
    if (::lstat(dir.c_str(), &st) != 0 || !S_ISDIR(st.st_mode)) {
        if (why)
            *why = "run directory " + dir + " is not a directory";
        return "";
    }
    if (st.st_uid != ::geteuid() || (st.st_mode & 077) != 0) {
        if (why)
            *why = "run directory " + dir + " is not private to the current user";
        return "";
    }
    return dir;
}

std::string CKyNetwork::ServicePath(const std::string& service)
{
    const std::string dir = RunDirectory();
    if (dir.empty())
        return "";
    return dir + "/" + SafeFileName(service);
}

CXqError CKyNetwork::SendFrame(uint16_t kind, uint64_t msgType, const unsigned char* data, size_t size,
                               int timeoutSec)
{
    if (m_fd < 0)
        return NET_ERROR(ENOTCONN, "session is not connected");
    if (size > kMaxPayload)
        return NET_ERROR(EMSGSIZE, "message of %zu bytes is too large", size);
    std::vector<unsigned char> frame(kHeaderSize + size, 0);
    PutU32(&frame[0], kMagic);
    frame[4] = static_cast<unsigned char>(kind >> 8);
    frame[5] = static_cast<unsigned char>(kind);
    frame[7] = 1;  // version
    PutU32(&frame[8], static_cast<uint32_t>(msgType >> 32));
    PutU32(&frame[12], static_cast<uint32_t>(msgType));
    PutU32(&frame[16], static_cast<uint32_t>(size));
    PutU32(&frame[20], static_cast<uint32_t>(++m_sequence));
    if (size)
        std::memcpy(&frame[kHeaderSize], data, size);
    if (!WriteAll(m_fd, frame.data(), frame.size(), Ms(timeoutSec))) {
        const int err = errno;
        return NET_ERROR(err, "send failed: %s", std::strerror(err));
    }
    return CXqError::Success();
}

CXqError CKyNetwork::Attach_RemoteService(const char* host, const char* service, const char* extra, int timeoutSec,
                                          bool flag)
{
    const std::string name = service ? service : "";
    if (sim::Hit(sim::call::CKyNetwork::Attach_RemoteService, {host ? host : "", name, std::to_string(timeoutSec)}))
        return NET_ERROR(ECONNREFUSED, "attach to [%s] refused", name.c_str());
    Reset();
    std::string why;
    if (RunDirectory(&why).empty())
        return NET_ERROR(EACCES, "%s", why.c_str());
    sockaddr_un address;
    if (name.empty() || !FillAddress(ServicePath(name), address))
        return NET_ERROR(ENAMETOOLONG, "service name [%s] cannot be served", name.c_str());
    m_fd = ::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
    if (m_fd < 0)
        return NET_ERROR(errno, "socket failed");
    if (::connect(m_fd, reinterpret_cast<sockaddr*>(&address), sizeof(address)) != 0) {
        const int err = errno;
        CloseConnection();
        return NET_ERROR(err, "no service [%s]: %s", name.c_str(), std::strerror(err));
    }
    if (!PeerIsSameUser(m_fd)) {
        CloseConnection();
        return NET_ERROR(EACCES, "service [%s] runs as another user", name.c_str());
    }
    CXqError error = SendFrame(kAttach, 0, reinterpret_cast<const unsigned char*>(name.data()), name.size(),
                               timeoutSec);
    if (error.IsError()) {
        CloseConnection();
        return error;
    }
    Frame reply;
    const int rc = ReadFrame(m_fd, reply, Ms(timeoutSec));
    if (rc <= 0) {
        const int err = rc == 0 ? ETIMEDOUT : errno;
        CloseConnection();
        return NET_ERROR(err, "no answer to the attach to [%s]", name.c_str());
    }
    if (reply.kind != kAttachReply) {
        CloseConnection();
        return NET_ERROR(ECONNREFUSED, "attach to [%s] was refused by the service", name.c_str());
    }
    m_service = name;
    return CXqError::Success();
}

CXqError CKyNetwork::Attach_RemotePostMessage(const char* host, const char* service, int timeoutSec)
{
    Reset();
    if (sim::Hit(sim::call::CKyNetwork::Attach_RemotePostMessage, {host ? host : "", service ? service : ""}))
        return NET_ERROR(ECONNREFUSED, "post-message attach to [%s] refused", host ? host : "");
    m_post = true;
    m_service = service ? service : "";
    return CXqError::Success();
}

CXqError CKyNetwork::Attach_RemoteCommand(const char* host, const CNSession::kysExecuteRemoteCommandType& command,
                                          const char* text1, const char* text2, int timeoutSec, bool flag)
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

CXqError CKyNetwork::Listen(const char* service, const CSessionPort& port, int value)
{
    const std::string name = service ? service : "";
    if (sim::Hit(sim::call::CKyNetwork::Listen, {name}))
        return NET_ERROR(EADDRINUSE, "listen on [%s] refused", name.c_str());
    Reset();
    std::string why;
    if (RunDirectory(&why).empty())
        return NET_ERROR(EACCES, "%s", why.c_str());
    const std::string path = ServicePath(name);
    sockaddr_un address;
    if (name.empty() || !FillAddress(path, address))
        return NET_ERROR(ENAMETOOLONG, "service name [%s] cannot be served", name.c_str());

    struct stat st{};
    if (::lstat(path.c_str(), &st) == 0) {
        if (!S_ISSOCK(st.st_mode))
            return NET_ERROR(EEXIST, "[%s] exists and is no socket", path.c_str());
        // A socket nobody answers on is left over from a process that ended.
        const int probe = ::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
        const bool live = probe >= 0 && ::connect(probe, reinterpret_cast<sockaddr*>(&address), sizeof(address)) == 0;
        if (probe >= 0)
            ::close(probe);
        if (live)
            return NET_ERROR(EADDRINUSE, "service [%s] is already served", name.c_str());
        ::unlink(path.c_str());
    }
    m_listenFd = ::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
    if (m_listenFd < 0)
        return NET_ERROR(errno, "socket failed");
    const mode_t old = ::umask(077);
    const int bound = ::bind(m_listenFd, reinterpret_cast<sockaddr*>(&address), sizeof(address));
    ::umask(old);
    if (bound != 0 || ::listen(m_listenFd, 16) != 0) {
        const int err = errno;
        ::close(m_listenFd);
        m_listenFd = -1;
        return NET_ERROR(err, "cannot listen on [%s]: %s", name.c_str(), std::strerror(err));
    }
    m_listenPath = path;
    m_service = name;
    return CXqError::Success();
}

CXqError CKyNetwork::Accept(CKyNetwork* peer, int timeoutSec)
{
    if (sim::Hit(sim::call::CKyNetwork::Accept, {m_service, std::to_string(timeoutSec)}))
        return NET_ERROR(ECONNABORTED, "accept on [%s] failed", m_service.c_str());
    if (m_listenFd < 0 || !peer)
        return NET_ERROR(EINVAL, "session is not listening");
    const int64_t deadline = KyGetTimeMs() + Ms(timeoutSec);
    for (;;) {
        const int64_t remaining = deadline - KyGetTimeMs();
        const int ready = WaitFd(m_listenFd, POLLIN, remaining > 0 ? remaining : 0);
        if (ready < 0)
            return NET_ERROR(errno, "accept wait failed");
        if (ready == 0)
            return NET_ERROR(ETIMEDOUT, "nobody attached to [%s] in %d seconds", m_service.c_str(), timeoutSec);
        const int fd = ::accept4(m_listenFd, nullptr, nullptr, SOCK_CLOEXEC);
        if (fd < 0) {
            if (errno == EINTR || errno == EAGAIN || errno == ECONNABORTED)
                continue;
            return NET_ERROR(errno, "accept failed");
        }
        if (!PeerIsSameUser(fd)) {
            ::close(fd);
            sim::Simulation::Get().Log({"Error", -1, "CKyNetwork::Accept",
                                        "refused a peer of another user on [" + m_service + "]"});
            continue;
        }
        Frame attach;
        const int rc = ReadFrame(fd, attach, kFrameRestMs);
        if (rc <= 0 || attach.kind != kAttach ||
            std::string(attach.payload.begin(), attach.payload.end()) != m_service) {
            ::close(fd);
            continue;
        }
        peer->Reset();
        peer->m_fd = fd;
        peer->m_service = m_service;
        peer->m_attachPending = true;
        return CXqError::Success();
    }
}

CXqError CKyNetwork::ReplyAttach(int timeoutSec, kysDatabuf_v2* message)
{
    if (sim::Hit(sim::call::CKyNetwork::ReplyAttach, {m_service}))
        return NET_ERROR(ECONNABORTED, "reply to the attach on [%s] failed", m_service.c_str());
    if (!m_attachPending)
        return NET_ERROR(EINVAL, "no attach to answer");
    std::vector<unsigned char> payload;
    std::string why;
    if (message && !kysxdr::Encode(0, *message, payload, why))
        return NET_ERROR(EINVAL, "%s", why.c_str());
    CXqError error = SendFrame(kAttachReply, 0, payload.data(), payload.size(), timeoutSec);
    if (!error.IsError())
        m_attachPending = false;
    return error;
}

CXqError CKyNetwork::SendXDRMessage(uint64_t msgType, kysDatabuf_v2& buffer, int value, int timeoutSec)
{
    if (sim::Hit(sim::call::CKyNetwork::SendXDRMessage, {sim::Hex(msgType), m_service}))
        return NET_ERROR(EPIPE, "send of %s failed", sim::Hex(msgType).c_str());
    std::vector<unsigned char> payload;
    std::string why;
    if (!kysxdr::Encode(msgType, buffer, payload, why))
        return NET_ERROR(EINVAL, "message %s not sent: %s", sim::Hex(msgType).c_str(), why.c_str());
    if (m_post || m_remoteCommand)
        return CXqError::Success();
    return SendFrame(kMessage, msgType, payload.data(), payload.size(), timeoutSec);
}

CXqError CKyNetwork::ReceiveXDRMessage(uint64_t& msgType, kysDatabuf_v2& buffer, kysHostProtocolHeader& header,
                                       int value, int timeoutSec)
{
    if (m_remoteCommand && !m_remoteCommandAnswered) {
        m_remoteCommandAnswered = true;
        buffer.FreeTexts();
        msgType = KELBRANT_CREAT_SUCCESS;
        header = kysHostProtocolHeader();
        header.msgType = msgType;
        return CXqError::Success();
    }
    if (m_post || m_remoteCommand) {
        if (timeoutSec > 0)
            KyMilliSleep(static_cast<uint32_t>(Ms(timeoutSec)));
        return NET_ERROR(ETIMEDOUT, "nothing to receive");
    }
    if (m_fd < 0)
        return NET_ERROR(ENOTCONN, "session is not connected");
    Frame frame;
    const int rc = ReadFrame(m_fd, frame, Ms(timeoutSec));
    if (rc == 0)
        return NET_ERROR(ETIMEDOUT, "no message in %d seconds", timeoutSec);
    if (rc < 0) {
        const int err = errno ? errno : EPROTO;
        CloseConnection();
        return NET_ERROR(err, "receive failed: %s", std::strerror(err));
    }
    if (frame.kind == kDisconnect || frame.kind == kAbort) {
        CloseConnection();
        return NET_ERROR(ECONNRESET, "peer ended the session");
    }
    if (frame.kind != kMessage) {
        CloseConnection();
        return NET_ERROR(EPROTO, "unexpected frame kind %u", frame.kind);
    }
    std::string why;
    if (!kysxdr::Decode(frame.msgType, frame.payload.data(), frame.payload.size(), buffer, why)) {
        sim::Hit(sim::call::CKyNetwork::ReceiveXDRMessage, {sim::Hex(frame.msgType), m_service, "rejected"});
        return NET_ERROR(EBADMSG, "message %s rejected: %s", sim::Hex(frame.msgType).c_str(), why.c_str());
    }
    msgType = frame.msgType;
    header = kysHostProtocolHeader();
    header.msgType = frame.msgType;
    header.payloadLength = frame.payload.size();
    uint64_t pid = 0;
    PeerIsSameUser(m_fd, &pid);
    header.senderPid = pid;
    header.senderUid = ::geteuid();
    sim::Hit(sim::call::CKyNetwork::ReceiveXDRMessage, {sim::Hex(frame.msgType), m_service});
    return CXqError::Success();
}

CXqError CKyNetwork::FreeReceivedMessage(uint64_t msgType, kysDatabuf_v2& buffer)
{
    // Text references in the record point into the buffer: clear them before
    // the texts go.
    if (buffer.TextCount())
        kysxdr::ClearTexts(msgType, buffer);
    buffer.FreeTexts();
    return CXqError::Success();
}

bool CKyNetwork::IsConnected() const
{
    return m_post || m_remoteCommand || m_fd >= 0;
}

// Both ends end a session the same way; the call is recorded under its own name.
CXqError CKyNetwork::EndSession(const sim::CallName& call, int timeoutSec)
{
    sim::Hit(call, {m_service});
    if (m_fd >= 0)
        SendFrame(kDisconnect, 0, nullptr, 0, timeoutSec);
    CloseConnection();
    m_post = false;
    m_remoteCommand = false;
    return CXqError::Success();
}

CXqError CKyNetwork::Disconnect(int timeoutSec)
{
    return EndSession(sim::call::CKyNetwork::Disconnect, timeoutSec);
}

CXqError CKyNetwork::ReplyDisconnect(int timeoutSec)
{
    return EndSession(sim::call::CKyNetwork::ReplyDisconnect, timeoutSec);
}

CXqError CKyNetwork::AbortConnection(const KysAbortStatus& status, int timeoutSec)
{
    sim::Hit(sim::call::CKyNetwork::AbortConnection,
             {std::to_string(status.kind), std::to_string(status.code), std::to_string(status.value), status.text});
    if (m_fd >= 0) {
        kysxdr::Writer out;
        out.U32(static_cast<uint32_t>(status.kind));
        out.U32(static_cast<uint32_t>(status.code));
        out.U32(static_cast<uint32_t>(status.value));
        out.Text(status.text.c_str());
        SendFrame(kAbort, 0, out.Bytes().data(), out.Bytes().size(), timeoutSec);
    }
    CloseConnection();
    return CXqError::Success();
}
