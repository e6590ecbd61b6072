#pragma once

#include <cstdint>

// The utility library's clock and millisecond sleep. Both can be switched to a
// virtual clock, on which a sleep advances the time at once, so that long waits
// cost nothing in tests and timing rules are checked exactly. The virtual clock
// is per process.

// Milliseconds since the epoch.
int64_t KyGetTimeMs();
// Seconds since the epoch.
int64_t KyGetTime();
void KyMilliSleep(uint32_t milliseconds);

struct pollfd;
// Waits, as poll() does, until one of `fds` is ready or timeoutMs has passed
// on this clock: >0 ready, 0 time-out, -1 error (errno set). On the virtual
// clock the wait looks without blocking and advances the clock in steps of at
// most a second, so that a long time-out costs little real time.
int KyPoll(pollfd* fds, unsigned long count, int64_t timeoutMs);

class KyVirtualClock {
public:
    // Switches the virtual clock on, starting at startMs since the epoch.
    static void Enable(int64_t startMs = 1700000000000LL);
    static void Disable();
    static bool IsEnabled();
    static void AdvanceMs(int64_t milliseconds);
    // Total milliseconds slept on the virtual clock since Enable.
    static int64_t SleptMs();
};
