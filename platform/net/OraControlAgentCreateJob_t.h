#pragma once

#include <cstdint>
#include <cstring>

// The control agent's failure reply to a job creation (message 0x1200002c).
struct OraControlAgentCreateJob_t {
    // The kind of a failure the media parameters caused.
    static constexpr int32_t c_kindMediaParameters = 1;

    OraControlAgentCreateJob_t() { std::memset(static_cast<void*>(this), 0, sizeof(*this)); }

    int32_t m_kind;
    int32_t m_align1;
    const char* m_errorText;
    int32_t m_errorCode;
    int32_t m_align2;
};
static_assert(sizeof(OraControlAgentCreateJob_t) == 24, "create-job reply block is 24 bytes");
