/*
 * Builds and speaks the local network library's frames by hand, so a test can act as a peer that
 * does not use the library. RawFrame lays out the header with big-endian fields. RawConnect and
 * RawService reach or offer a service at the socket path kynet::ServicePath gives, inside the run
 * directory that NetFixture points ORA_RUN_DIR at. RawService answers only the attach handshake
 * and then hands its accepted socket to the test. The two wait helpers poll kernel state (a
 * socket's send queue, a thread's current system call) instead of sleeping for a fixed time.
 */
#include "tests/support/NetTestSupport.h"

#include <algorithm>
#include <cstdlib>
#include <cstring>

#include <linux/sockios.h>
#include <poll.h>
#include <sys/ioctl.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/syscall.h>
#include <sys/un.h>
#include <unistd.h>

#include <chrono>
#include <fstream>
#include <thread>

#include "net/CKyNetwork.h"
#include "net/standin/KyRunDirectory.h"
#include "tests/support/WaitUntil.h"

namespace {
const char* const c_runDirSetting = "ORA_RUN_DIR";
using kyframe::c_headerSize;
// Bounds, in milliseconds, each wait for an attach and each wait for more of its bytes.
const int c_attachWaitMs = 10000;

sockaddr_un Address(const std::string& path)
{
    sockaddr_un address{};
    address.sun_family = AF_UNIX;
    // Copies at most one byte less than the path field holds, so the zeroed address keeps a
    // terminating null.
    std::strncpy(address.sun_path, path.c_str(), sizeof(address.sun_path) - 1);
    return address;
}

bool ReadAll(int fd, unsigned char* data, size_t size)
{
    size_t done = 0;
    while (done < size) {
        pollfd pfd{fd, POLLIN, 0};
        // A timeout (0) and a poll error both end the read as failed, so a silent peer costs at
        // most c_attachWaitMs per wait.
        if (::poll(&pfd, 1, c_attachWaitMs) <= 0)
            return false;
        const ssize_t n = ::read(fd, data + done, size - done);
        // 0 means the peer closed before `size` bytes arrived.
        if (n <= 0)
            return false;
        done += static_cast<size_t>(n);
    }
    return true;
}
}  // namespace

void NetFixture::SetUp()
{
    RegistryFixture::SetUp();
    m_runDir = TempDir() + "/run";
    ASSERT_EQ(mkdir(m_runDir.c_str(), 0700), 0);
    setenv(c_runDirSetting, m_runDir.c_str(), 1);
}

void NetFixture::TearDown()
{
    unsetenv(c_runDirSetting);
    RegistryFixture::TearDown();
}

namespace nettest {

std::vector<unsigned char> RawFrame(uint16_t kind, uint32_t msgType, const std::string& payload, uint32_t magic,
                                    int64_t length)
{
    // Header bytes not set below, such as 6 to 11, stay zero.
    std::vector<unsigned char> out(c_headerSize + payload.size(), 0);
    // Writes `v` most significant byte first: 0x01020304 at 0 gives the bytes 01 02 03 04.
    auto put = [&](size_t at, uint32_t v) {
        for (int i = 0; i < 4; ++i)
            out[at + i] = static_cast<unsigned char>(v >> (24 - 8 * i));
    };
    put(0, magic);
    out[4] = static_cast<unsigned char>(kind >> 8);
    out[5] = static_cast<unsigned char>(kind);
    put(12, msgType);
    // A negative `length` claims the true payload size; any other value is written as given, so a
    // test can claim more or less than it sends.
    put(16, length < 0 ? static_cast<uint32_t>(payload.size()) : static_cast<uint32_t>(length));
    std::copy(payload.begin(), payload.end(), out.begin() + c_headerSize);
    return out;
}

int RawConnect(const std::string& service)
{
    const sockaddr_un address = Address(kynet::ServicePath(service));
    const int fd = ::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
    if (::connect(fd, reinterpret_cast<const sockaddr*>(&address), sizeof(address)) != 0) {
        ::close(fd);
        return -1;
    }
    return fd;
}

bool RawSend(int fd, const std::vector<unsigned char>& bytes)
{
    return ::write(fd, bytes.data(), bytes.size()) == static_cast<ssize_t>(bytes.size());
}

RawService::RawService(const std::string& service) : m_service(service)
{
    const sockaddr_un address = Address(kynet::ServicePath(service));
    m_listen = ::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
    // On a failed bind or listen, m_listen ends as -1, which AnswerAttach reports as no peer and
    // the destructor skips.
    if (::bind(m_listen, reinterpret_cast<const sockaddr*>(&address), sizeof(address)) != 0 ||
        ::listen(m_listen, 4) != 0) {
        ::close(m_listen);
        m_listen = -1;
    }
}

RawService::~RawService()
{
    if (m_peer >= 0)
        ::close(m_peer);
    if (m_listen >= 0) {
        ::close(m_listen);
        ::unlink(kynet::ServicePath(m_service).c_str());
    }
}

bool RawService::AnswerAttach()
{
    pollfd pfd{m_listen, POLLIN, 0};
    if (m_listen < 0 || ::poll(&pfd, 1, c_attachWaitMs) <= 0)
        return false;
    m_peer = ::accept4(m_listen, nullptr, nullptr, SOCK_CLOEXEC);
    unsigned char header[c_headerSize];
    if (m_peer < 0 || !ReadAll(m_peer, header, sizeof(header)))
        return false;
    // The payload length sits big-endian at byte 16, as RawFrame writes it.
    const uint32_t length = (uint32_t(header[16]) << 24) | (uint32_t(header[17]) << 16) | (uint32_t(header[18]) << 8) |
                            uint32_t(header[19]);
    std::vector<unsigned char> name(length);
    // The attach payload is read in full and dropped; an empty one needs no read.
    if (length && !ReadAll(m_peer, name.data(), length))
        return false;
    // The reply has message type 0 and no payload.
    return RawSend(m_peer, RawFrame(eAttachReplyFrame, 0, ""));
}

}  // namespace nettest

bool nettest::WaitUntilPeerHasRead(int fd, int timeoutMs)
{
    return PollUntil(
        [fd] {
            int pending = 0;
            // SIOCOUTQ gives the bytes still queued on the socket; 0 means the peer has taken all
            // of them.
            return ::ioctl(fd, SIOCOUTQ, &pending) == 0 && pending == 0;
        },
        std::chrono::milliseconds(timeoutMs));
}

bool nettest::WaitUntilThreadWaits(pid_t tid, int timeoutMs)
{
    // The file's first field is the number of the system call the thread is in.
    const std::string path = "/proc/self/task/" + std::to_string(tid) + "/syscall";
    return PollUntil(
        [&path] {
            long number = -1;
            // A missing or unreadable file leaves -1, which matches no call, so polling goes on
            // until the timeout.
            std::ifstream(path) >> number;
#ifdef SYS_poll
            if (number == SYS_poll)
                return true;
#endif
            return number == SYS_ppoll || number == SYS_nanosleep || number == SYS_clock_nanosleep;
        },
        std::chrono::milliseconds(timeoutMs));
}
