#include <chrono>
#include <cstdint>
#include <vector>

#include <poll.h>
#include <unistd.h>

#include "host/HostEnv.h"
#include "host/WakeSignal.h"
#include "tests/support/SimFixture.h"

namespace {

class HostEnvTest : public SimFixture {};

// An environment that only counts: each wait passes its whole time at once.
class CountingEnv : public HostEnv {
public:
    int64_t NowMs() override { return m_nowMs; }
    int Poll(pollfd* fds, size_t count, int64_t timeoutMs) override
    {
        m_waits.push_back(timeoutMs);
        m_watched.push_back(count);
        m_nowMs += timeoutMs;
        return 0;
    }
    int64_t m_nowMs = 0;
    std::vector<int64_t> m_waits;
    std::vector<size_t> m_watched;
};

// The core's own waits go through the environment in place, and the host's is
// back once it is taken away.
TEST_F(HostEnvTest, WaitsFollowTheEnvironmentInPlace)
{
    CountingEnv counting;
    HostEnv* previous = HostEnv::Use(&counting);
    EXPECT_EQ(&HostEnv::Current(), &counting);
    WakeSignal wake;
    EXPECT_FALSE(wake.Wait(5000));
    EXPECT_EQ(wake.WaitOrFind(5, 2, [] { return false; }), WakeSignal::eTimedOut);
    EXPECT_EQ(counting.m_waits, (std::vector<int64_t>{5000, 2, 2, 1}));
    EXPECT_EQ(counting.m_watched, (std::vector<size_t>{1, 1, 1, 1}));
    EXPECT_EQ(HostEnv::Use(previous), &counting);
    HostEnv::Use(nullptr);
    EXPECT_EQ(&HostEnv::Current(), &HostEnv::Host());
}

// The host's waits run on real time: a descriptor that is ready ends one at
// once, and without one the whole time passes.
TEST_F(HostEnvTest, TheHostWaitsInRealTime)
{
    const int64_t c_waitMs = 20;
    HostEnv& host = HostEnv::Host();
    int pipeFds[2];
    ASSERT_EQ(::pipe(pipeFds), 0);
    ASSERT_EQ(::write(pipeFds[1], "x", 1), 1);
    pollfd ready{pipeFds[0], POLLIN, 0};
    EXPECT_EQ(host.Poll(&ready, 1, 60000), 1);
    pollfd silent{pipeFds[1], 0, 0};
    const auto before = std::chrono::steady_clock::now();
    const int64_t hostBefore = host.NowMs();
    EXPECT_EQ(host.Poll(&silent, 1, c_waitMs), 0);
    EXPECT_EQ(host.Poll(nullptr, 0, c_waitMs), 0);
    EXPECT_GE(std::chrono::steady_clock::now() - before, std::chrono::milliseconds(2 * c_waitMs));
    EXPECT_GE(host.NowMs() - hostBefore, 2 * c_waitMs);
    ::close(pipeFds[0]);
    ::close(pipeFds[1]);
}

}  // namespace
