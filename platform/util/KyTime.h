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
