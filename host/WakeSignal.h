#pragma once

#include <cstdint>
#include <functional>

#include "host/FileDescriptor.h"

// Ends a wait of another thread at once: a counter the kernel keeps (an
// eventfd), so a raise before the wait is not lost. Any thread may raise it;
// one thread waits.
class WakeSignal {
public:
    WakeSignal();
    WakeSignal(const WakeSignal&) = delete;
    WakeSignal& operator=(const WakeSignal&) = delete;

    // Ends the current or the next wait.
    void Raise();
    // Waits until raised or timeoutMs have passed on the host environment's
    // clock (HostEnv); true when raised, and the raise is then used up.
    // Without a counter (the kernel gave none) it only lets the time pass.
    bool Wait(int64_t timeoutMs);

    // What ended a wait that also looks for something.
    enum Outcome { eTimedOut, eRaised, eFound };
    // Waits as Wait does, for something that gives no descriptor to wait on:
    // `find` looks for it at once and again every lookEveryMs, and the wait
    // ends as soon as it answers true.
    Outcome WaitOrFind(int64_t timeoutMs, int64_t lookEveryMs, const std::function<bool()>& find);

private:
    FileDescriptor m_fd;
};
