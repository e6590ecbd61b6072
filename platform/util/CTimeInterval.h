#pragma once

#include <cstdint>

// A time interval in 100-nanosecond ticks.
class CTimeInterval {
public:
    explicit CTimeInterval(int64_t ticks = 0) : m_ticks(ticks) {}
    static CTimeInterval FromMilliseconds(int64_t ms) { return CTimeInterval(ms * 10000); }

    // Truncated toward zero.
    int64_t AsMilliseconds() const { return m_ticks / 10000; }

private:
    int64_t m_ticks;
};
