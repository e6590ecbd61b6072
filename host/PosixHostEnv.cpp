/*
 * Takes milliseconds from steady_clock and waits with poll() against a deadline on that clock,
 * retrying a wait that was interrupted or that the kernel ended early, so a 0 answer means the
 * whole time passed.
 */
#include "host/PosixHostEnv.h"

#include <cerrno>
#include <chrono>
#include <climits>

#include <poll.h>

int64_t PosixHostEnv::NowMs()
{
    using namespace std::chrono;
    return duration_cast<milliseconds>(steady_clock::now().time_since_epoch()).count();
}

int PosixHostEnv::Poll(pollfd* fds, size_t count, int64_t timeoutMs)
{
    const int64_t deadline = NowMs() + (timeoutMs > 0 ? timeoutMs : 0);
    for (;;) {
        const int64_t remaining = deadline - NowMs();
        // poll takes an int, so a longer wait is cut to INT_MAX and the loop goes on.
        const int waitMs = remaining <= 0 ? 0 : remaining > INT_MAX ? INT_MAX : static_cast<int>(remaining);
        const int rc = ::poll(fds, static_cast<nfds_t>(count), waitMs);
        if (rc < 0 && errno == EINTR)
            continue;
        // A wait the kernel ended a little early is no time-out yet.
        if (rc == 0 && deadline - NowMs() > 0)
            continue;
        return rc;
    }
}
