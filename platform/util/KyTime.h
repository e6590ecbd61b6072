#pragma once

#include <cstdint>
#include <ctime>

// The utility library's clock and millisecond sleep.

// Milliseconds since the epoch.
int64_t KyGetTimeMs();
// Seconds since the epoch.
int64_t KyGetTime();
void KyMilliSleep(uint32_t milliseconds);

// Breaks seconds since the epoch down into calendar fields, in UTC or in the
// host's local time, into `result`; null when the time cannot be broken down
// (a year beyond what the fields hold). Safe on any thread.
struct tm* KY_gmtime(const int64_t* seconds, struct tm* result);
struct tm* KY_localtime(const int64_t* seconds, struct tm* result);
