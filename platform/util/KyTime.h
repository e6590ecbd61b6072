#pragma once

#include <cstdint>

// The utility library's clock and millisecond sleep.

// Milliseconds since the epoch.
int64_t KyGetTimeMs();
// Seconds since the epoch.
int64_t KyGetTime();
void KyMilliSleep(uint32_t milliseconds);
