#pragma once

#include <cstddef>
#include <cstdint>

struct pollfd;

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
    // Total milliseconds KyMilliSleep slept on the virtual clock since Enable:
    // the code's own pauses only.
    static int64_t SleptMs();
    // Total milliseconds the virtual clock moved while Poll waited since
    // Enable: waits for a peer or an event, apart from the sleeps.
    static int64_t PolledMs();
    // Waits, as poll() does, until one of `fds` is ready or timeoutMs has
    // passed on the utility clock, virtual or real: >0 ready, 0 time-out, -1
    // error (errno set). The stand-ins' own waits and the tests' host
    // environment use it.
    static int Poll(pollfd* fds, size_t count, int64_t timeoutMs);
};
