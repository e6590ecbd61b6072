#pragma once

#include <cstddef>
#include <cstdint>
#include <cstring>
#include <vector>

// The payload of the RMAN-log messages 0x12000009 and 0x1200000a: eight zero bytes.
struct OraRmanLog_t {
    static constexpr size_t kBlockSize = 8;

    OraRmanLog_t() : m_value(0) {}

    std::vector<char> Encode() const
    {
        std::vector<char> out(kBlockSize, 0);
        std::memcpy(out.data(), &m_value, kBlockSize);
        return out;
    }
    bool Decode(const void* data, size_t size)
    {
        m_value = 0;
        if (!data || size != kBlockSize)
            return false;
        std::memcpy(&m_value, data, kBlockSize);
        return true;
    }

    int64_t m_value;
};
static_assert(sizeof(OraRmanLog_t) == 8, "RMAN-log block is 8 bytes");
