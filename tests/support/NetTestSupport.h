#pragma once

#include <sys/types.h>

#include <cstdint>
#include <string>
#include <vector>

#include "net/standin/KyFrame.h"
#include "tests/support/RegistryFixture.h"

// A fresh simulation, a private registry root and a private run directory for
// the network library's service sockets, inside the test's temporary directory.
class NetFixture : public RegistryFixture {
protected:
    void SetUp() override;
    void TearDown() override;

    const std::string& RunDir() const { return m_runDir; }

private:
    std::string m_runDir;
};

// The local network library's wire (net/standin/KyFrame.h), as a peer that
// does not use the library would speak it.
namespace nettest {

const uint32_t c_frameMagic = kyframe::c_magic;
enum FrameKind : uint16_t {
    eAttachFrame = kyframe::eAttach,
    eAttachReplyFrame = kyframe::eAttachReply,
    eMessageFrame = kyframe::eMessage,
};

// A frame's bytes; `length` overrides the payload length the header claims.
std::vector<unsigned char> RawFrame(uint16_t kind, uint32_t msgType, const std::string& payload,
                                    uint32_t magic = c_frameMagic, int64_t length = -1);
// A plain socket connected to a service, or -1.
int RawConnect(const std::string& service);
// Writes all of `bytes`; false when the socket took less.
bool RawSend(int fd, const std::vector<unsigned char>& bytes);

// Waits until the peer of socket `fd` has read everything written to it (its
// send queue is empty); false when that did not happen within `timeoutMs`.
bool WaitUntilPeerHasRead(int fd, int timeoutMs = 10000);
// Waits until thread `tid` of this process waits in the kernel for input or
// for its time (poll or a sleep); false when it did not within `timeoutMs`.
bool WaitUntilThreadWaits(pid_t tid, int timeoutMs = 10000);

// A service offered without the library: it answers one attach and then
// writes whatever the test gives it.
class RawService {
public:
    explicit RawService(const std::string& service);
    ~RawService();
    RawService(const RawService&) = delete;
    RawService& operator=(const RawService&) = delete;

    // Waits for one peer, reads its attach and answers it; false when none came.
    bool AnswerAttach();
    int Fd() const { return m_peer; }

private:
    std::string m_service;
    int m_listen = -1;
    int m_peer = -1;
};

}  // namespace nettest
