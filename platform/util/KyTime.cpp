#include "util/KyTime.h"
#include "util/standin/KyVirtualClock.h"

#include <atomic>
#include <chrono>
#include <ctime>
#include <thread>

#include <cerrno>

#include <poll.h>

namespace {
std::atomic<bool> g_virtual{false};
std::atomic<int64_t> g_nowMs{0};
std::atomic<int64_t> g_sleptMs{0};
std::atomic<int64_t> g_polledMs{0};
}  // namespace

int64_t KyGetTimeMs()
{
    if (g_virtual)
        return g_nowMs;
    using namespace std::chrono;
    return duration_cast<milliseconds>(system_clock::now().time_since_epoch()).count();
}

int64_t KyGetTime()
{
    if (g_virtual)
        return g_nowMs / 1000;
    // Whole seconds come from the coarse clock, which costs a fraction of the
    // fine one; callers that check an interval on every call rely on that.
    return static_cast<int64_t>(::time(nullptr));
}

void KyMilliSleep(uint32_t milliseconds)
{
    if (g_virtual) {
        g_nowMs += milliseconds;
        g_sleptMs += milliseconds;
        // Let threads polling on the virtual clock make progress.
        std::this_thread::yield();
        return;
    }
    std::this_thread::sleep_for(std::chrono::milliseconds(milliseconds));
}

int KyVirtualClock::Poll(pollfd* fds, size_t count, int64_t timeoutMs)
{
    // A real wait is cut into slices so that a clock switched meanwhile is noticed.
    const int64_t realSliceMs = 200;
    const int64_t deadline = KyGetTimeMs() + (timeoutMs > 0 ? timeoutMs : 0);
    for (;;) {
        const int64_t remaining = deadline - KyGetTimeMs();
        int sliceMs = 0;
        if (remaining > 0)
            sliceMs = g_virtual ? 1 : static_cast<int>(remaining < realSliceMs ? remaining : realSliceMs);
        const int rc = ::poll(fds, static_cast<nfds_t>(count), sliceMs);
        if (rc < 0) {
            if (errno == EINTR)
                continue;
            return -1;
        }
        if (rc > 0)
            return rc;
        if (remaining <= 0)
            return 0;
        if (g_virtual) {
            // The wait moves the clock as a sleep would, but it is the peer's
            // time, not the code's: it counts apart from the slept total, which
            // a real wait under load would otherwise inflate.
            const int64_t stepMs = remaining < 1000 ? remaining : 1000;
            g_nowMs += stepMs;
            g_polledMs += stepMs;
            std::this_thread::yield();
        }
    }
}

void KyVirtualClock::Enable(int64_t startMs)
{
    g_nowMs = startMs;
    g_sleptMs = 0;
    g_polledMs = 0;
    g_virtual = true;
}

void KyVirtualClock::Disable() { g_virtual = false; }

bool KyVirtualClock::IsEnabled() { return g_virtual; }

void KyVirtualClock::AdvanceMs(int64_t milliseconds) { g_nowMs += milliseconds; }

int64_t KyVirtualClock::SleptMs() { return g_sleptMs; }

int64_t KyVirtualClock::PolledMs() { return g_polledMs; }

struct tm* KY_gmtime(const int64_t* seconds, struct tm* result)
{
    if (!seconds || !result)
        return nullptr;
    const time_t value = static_cast<time_t>(*seconds);
    return gmtime_r(&value, result);
}

struct tm* KY_localtime(const int64_t* seconds, struct tm* result)
{
    if (!seconds || !result)
        return nullptr;
    const time_t value = static_cast<time_t>(*seconds);
    return localtime_r(&value, result);
}
