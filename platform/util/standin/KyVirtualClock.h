#pragma once

#include <cstdint>

// The stand-in's switch from the real clock to a virtual one: KyGetTimeMs and
// KyMilliSleep then read and advance a per-process counter, so a long wait
// costs nothing in a test and timing rules are checked exactly.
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
