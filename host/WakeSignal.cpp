/*
 * Wakes a waiting thread through an eventfd counter. Raise adds one to the counter. Wait polls the
 * counter through the host environment and reads it back, and WaitOrFind repeats Wait between
 * calls of a caller's check until a deadline.
 */
#include "host/WakeSignal.h"

#include <algorithm>

#include <poll.h>
#include <sys/eventfd.h>
#include <unistd.h>

#include "host/HostEnv.h"

// The counter is non-blocking, so a read or a write that cannot go ahead returns at once instead
// of stalling the caller.
WakeSignal::WakeSignal() : m_fd(::eventfd(0, EFD_CLOEXEC | EFD_NONBLOCK)) {}

void WakeSignal::Raise()
{
    const uint64_t one = 1;
    if (m_fd.IsOpen() && ::write(m_fd.Get(), &one, sizeof(one)) < 0) {
        // Only a counter at its limit refuses: the wait ends all the same.
    }
}

bool WakeSignal::Wait(int64_t timeoutMs)
{
    pollfd wake{m_fd.Get(), POLLIN, 0};
    // Without a descriptor nothing is polled, so Poll only lets the timeout pass and the wait
    // answers false.
    const size_t count = m_fd.IsOpen() ? 1 : 0;
    if (HostEnv::Current().Poll(count ? &wake : nullptr, count, timeoutMs) <= 0 || !(wake.revents & POLLIN))
        return false;
    uint64_t raised = 0;
    // A read takes the whole counter and sets it back to zero, so several raises before one wait
    // end only that wait.
    return ::read(m_fd.Get(), &raised, sizeof(raised)) == static_cast<ssize_t>(sizeof(raised));
}

WakeSignal::Outcome WakeSignal::WaitOrFind(int64_t timeoutMs, int64_t lookEveryMs, const std::function<bool()>& find)
{
    HostEnv& env = HostEnv::Current();
    // A negative timeout counts as 0, so `find` is still asked once before eTimedOut.
    const int64_t deadline = env.NowMs() + std::max<int64_t>(timeoutMs, 0);
    for (;;) {
        if (find())
            return eFound;
        const int64_t remaining = deadline - env.NowMs();
        if (remaining <= 0)
            return eTimedOut;
        // A lookEveryMs of 0 or less waits out the rest in one go; with 500 ms left and 100 to
        // look every, Wait gets 100 and `find` is asked again.
        if (Wait(lookEveryMs > 0 ? std::min(remaining, lookEveryMs) : remaining))
            return eRaised;
    }
}
