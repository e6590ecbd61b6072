#pragma once

#include <cstdint>

// The payload of the RMAN-log messages 0x12000009 and 0x1200000a: eight zero bytes.
struct OraRmanLog_t {
    OraRmanLog_t() : m_value(0) {}

    int64_t m_value;
};
static_assert(sizeof(OraRmanLog_t) == 8, "RMAN-log block is 8 bytes");
