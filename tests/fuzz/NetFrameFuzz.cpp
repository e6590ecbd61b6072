// Bytes from a local peer after a proper attach: frame headers and the
// payloads of every message type, read through a real socket by the network
// library's receive, which must answer and never crash.
#include <fcntl.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <unistd.h>

#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "FuzzSupport.h"
#include "net/CKyNetwork.h"
#include "net/CSessionPort.h"
#include "net/kysDatabuf_v2.h"
#include "net/kysHostProtocolHeader.h"
#include "net/standin/KyFrame.h"
#include "net/standin/KyRunDirectory.h"
#include "net/standin/kysDatabuf_v2Impl.h"

namespace {

const char* const c_service = "fuzz";
const uint32_t c_magic = kyframe::c_magic;
const uint16_t c_attachKind = kyframe::eAttach;
const size_t c_headerSize = kyframe::c_headerSize;
const int c_maxReceives = 8;
const uint64_t c_recordBytes = 1024;

void PutU32(unsigned char* p, uint32_t v)
{
    for (int i = 0; i < 4; ++i)
        p[i] = static_cast<unsigned char>(v >> (24 - 8 * i));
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
    std::vector<unsigned char> frame(c_headerSize + name.size(), 0);
    PutU32(&frame[0], c_magic);
    frame[4] = 0;
    frame[5] = c_attachKind;
    PutU32(&frame[16], static_cast<uint32_t>(name.size()));
    std::memcpy(&frame[c_headerSize], name.data(), name.size());
    if (::write(fd, frame.data(), frame.size()) != static_cast<ssize_t>(frame.size()))
        std::abort();
    return fd;
}

CKyNetwork& Listener()
{
    static CKyNetwork* listener = [] {
        const std::string runDir = fuzz::TempDir() + "/run";
        ::mkdir(runDir.c_str(), 0700);
        ::setenv("ORA_RUN_DIR", runDir.c_str(), 1);
        auto* network = new CKyNetwork();
        if (network->Listen(c_service, CSessionPort(), 0).IsError())
            std::abort();
        return network;
    }();
    return *listener;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    fuzz::ResetSimulation();
    CKyNetwork& listener = Listener();
    const int raw = AttachRaw();
    CKyNetwork server;
    if (listener.Accept(&server, 5).IsError())
        std::abort();
    // What does not fit the socket's buffer is left out; the end of the
    // input is the end of the stream, so a cut frame fails at once.
    ::fcntl(raw, F_SETFL, O_NONBLOCK);
    size_t sent = 0;
    while (sent < size) {
        const ssize_t n = ::send(raw, data + sent, size - sent, MSG_NOSIGNAL);
        if (n <= 0)
            break;
        sent += static_cast<size_t>(n);
    }
    ::shutdown(raw, SHUT_WR);
    kysDatabuf_v2 buffer;
    kysDatabuf_v2::Impl::Allocate(buffer, c_recordBytes);
    for (int i = 0; i < c_maxReceives; ++i) {
        uint64_t type = 0;
        kysHostProtocolHeader header{};
        if (server.ReceiveXDRMessage(type, buffer, header, 0, 0).IsError())
            break;
        server.FreeReceivedMessage(type, buffer);
    }
    ::close(raw);
    return 0;
}
