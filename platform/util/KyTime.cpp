#include "util/KyTime.h"
#include "util/standin/KyVirtualClock.h"

#include <atomic>
#include <chrono>
#include <thread>

namespace {
std::atomic<bool> g_virtual{false};
std::atomic<int64_t> g_nowMs{0};
std::atomic<int64_t> g_sleptMs{0};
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
    return KyGetTimeMs() / 1000;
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

void KyVirtualClock::Enable(int64_t startMs)
{
    g_nowMs = startMs;
    g_sleptMs = 0;
    g_virtual = true;
}

void KyVirtualClock::Disable()
{
    g_virtual = false;
}

bool KyVirtualClock::IsEnabled()
{
    return g_virtual;
}

void KyVirtualClock::AdvanceMs(int64_t milliseconds)
{
    g_nowMs += milliseconds;
}

int64_t KyVirtualClock::SleptMs()
{
    return g_sleptMs;
}
