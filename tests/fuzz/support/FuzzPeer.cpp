/*
 * Joins a CKyNetwork session to a raw Unix socket. One listener, made on first use, serves the
 * service "fuzz" from a run folder under TempDir(). Each RawPeer connects, writes an attach frame
 * by hand and has the listener accept the library's end. After that, Send writes the input and
 * closes writing, and Received collects the replies.
 */
#include "FuzzPeer.h"

#include <fcntl.h>
#include <poll.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <unistd.h>

#include <cstdlib>
#include <cstring>
#include <vector>

#include "FuzzSupport.h"
#include "net/CSessionPort.h"
#include "net/standin/KyFrame.h"
#include "net/standin/KyRunDirectory.h"

namespace fuzz {

namespace {

const char* const c_service = "fuzz";
const int c_acceptSec = 5;
const int c_readWaitMs = 1000;

// Big-endian: 0x01020304 becomes the bytes 01 02 03 04, the order the frame header's fields use.
void PutU32(unsigned char* p, uint32_t v)
{
    for (int i = 0; i < 4; ++i)
        p[i] = static_cast<unsigned char>(v >> (24 - 8 * i));
}

CKyNetwork& Listener()
{
    // Built on the first call and never deleted, so every RawPeer of the run attaches to the same
    // listener.
    static CKyNetwork* listener = [] {
        const std::string runDir = TempDir() + "/run";
        ::mkdir(runDir.c_str(), 0700);
        ::setenv("ORA_RUN_DIR", runDir.c_str(), 1);
        auto* network = new CKyNetwork();
        if (network->Listen(c_service, CSessionPort(), 0).IsError())
            std::abort();
        return network;
    }();
    return *listener;
}

// A connected raw socket to the service, attached as a peer would.
int AttachRaw()
{
    sockaddr_un address{};
    address.sun_family = AF_UNIX;
    const std::string path = kynet::ServicePath(c_service);
    if (path.size() >= sizeof(address.sun_path))
        std::abort();
    std::memcpy(address.sun_path, path.c_str(), path.size() + 1);
    const int fd = ::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
    if (fd < 0 || ::connect(fd, reinterpret_cast<sockaddr*>(&address), sizeof address) != 0)
        std::abort();
    const std::string name = c_service;
    // A zeroed header holds the magic at byte 0, the attach type at byte 5 and the name's length
    // at byte 16; the name follows the header.
    std::vector<unsigned char> frame(kyframe::c_headerSize + name.size(), 0);
    PutU32(&frame[0], kyframe::c_magic);
    frame[5] = kyframe::eAttach;
    PutU32(&frame[16], static_cast<uint32_t>(name.size()));
    std::memcpy(&frame[kyframe::c_headerSize], name.data(), name.size());
    if (::write(fd, frame.data(), frame.size()) != static_cast<ssize_t>(frame.size()))
        std::abort();
    return fd;
}

}  // namespace

RawPeer::RawPeer() : m_session(new CKyNetwork())
{
    // The listener must exist before the raw socket connects; Accept then waits up to c_acceptSec
    // seconds for it.
    CKyNetwork& listener = Listener();
    m_raw = AttachRaw();
    if (listener.Accept(m_session.get(), c_acceptSec).IsError())
        std::abort();
}

RawPeer::~RawPeer() { ::close(m_raw); }

void RawPeer::Send(const uint8_t* data, size_t size)
{
    ::fcntl(m_raw, F_SETFL, O_NONBLOCK);
    size_t sent = 0;
    while (sent < size) {
        const ssize_t n = ::send(m_raw, data + sent, size - sent, MSG_NOSIGNAL);
        if (n <= 0)
            break;
        sent += static_cast<size_t>(n);
    }
    ::shutdown(m_raw, SHUT_WR);
}

std::string RawPeer::Received(size_t limit)
{
    std::string got;
    char chunk[256];
    // Each wait lasts at most c_readWaitMs; the limit is checked before a read, so up to 255 bytes
    // past it may come back.
    while (got.size() < limit) {
        pollfd pfd{m_raw, POLLIN, 0};
        if (::poll(&pfd, 1, c_readWaitMs) <= 0)
            break;
        const ssize_t n = ::recv(m_raw, chunk, sizeof chunk, 0);
        if (n <= 0)
            break;
        got.append(chunk, static_cast<size_t>(n));
    }
    return got;
}

}  // namespace fuzz
