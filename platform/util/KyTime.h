#pragma once

#include <cstdint>

// The utility library's clock and millisecond sleep.

// Milliseconds since the epoch.
int64_t KyGetTimeMs();
// Seconds since the epoch.
int64_t KyGetTime();
void KyMilliSleep(uint32_t milliseconds);

struct pollfd;
// Waits, as poll() does, until one of `fds` is ready or timeoutMs has passed
// on this clock: >0 ready, 0 time-out, -1 error (errno set). A caller pauses
// with it where an event may end the pause early.
int KyPoll(pollfd* fds, unsigned long count, int64_t timeoutMs);
