#pragma once

#include <cstdint>
#include <cstring>

// The control agent's job-info query and reply (message 0x12000028). In memory
// the command id is a reference to the caller's text; the network library
// carries the text itself.
struct OraControlAgentJobInfo_t {
    OraControlAgentJobInfo_t() { Clear(); }
    void Clear() { std::memset(static_cast<void*>(this), 0, sizeof(*this)); }
    // The state in which the reply is awaited: cleared, job id -1.
    void ClearForReply()
    {
        Clear();
        m_jobId = -1;
    }

    const char* m_commandId;
    int64_t m_jobId;
    int32_t m_subclientId;
    int32_t m_align;
    int64_t m_instanceId;
    int32_t m_value5;
    int32_t m_channelNumber;
    int64_t m_value7;
    int64_t m_value8;
    int64_t m_value9;
    int32_t m_value10;
    int32_t m_value11;
};
static_assert(sizeof(OraControlAgentJobInfo_t) == 72, "job-info block is 72 bytes");
static_assert(sizeof(void*) == 8, "the payload layouts assume 64-bit references");
