#pragma once

#include <cstddef>
#include <cstdint>
#include <cstring>
#include <string>
#include <vector>

#include "common/OraPayloadCodec.h"

// The control agent's job-info query and reply (message 0x12000028). In memory
// the command id is a reference to the caller's text; on the wire it is sent by
// value through Encode/Decode.
struct OraControlAgentJobInfo_t {
    static constexpr size_t kBlockSize = 72;
    static constexpr size_t kMaxCommandId = 512;

    OraControlAgentJobInfo_t() { Clear(); }
    void Clear() { std::memset(static_cast<void*>(this), 0, sizeof(*this)); }
    // The state in which the reply is awaited: cleared, job id -1.
    void ClearForReply()
    {
        Clear();
        m_jobId = -1;
    }

    // The 72-byte block with the command id's length in its first slot,
    // followed by the command id (at most 512 bytes).
    std::vector<char> Encode() const
    {
        OraControlAgentJobInfo_t block(*this);
        block.m_commandId = nullptr;
        std::vector<char> out;
        OraPayloadCodec::PutBlock(out, &block, kBlockSize);
        OraPayloadCodec::PutText(out, 0, 0, m_commandId, kMaxCommandId);
        return out;
    }
    // Fills this record from a peer's bytes; the command id is copied into
    // `commandId`, which must outlive the record's use of it. False (record
    // cleared) when the bytes are not a valid payload.
    bool Decode(const void* data, size_t size, std::string& commandId)
    {
        Clear();
        commandId.clear();
        const char* bytes = static_cast<const char*>(data);
        if (!bytes || size < kBlockSize ||
            !OraPayloadCodec::GetText(bytes, size, kBlockSize, 0, kMaxCommandId, commandId)) {
            commandId.clear();
            m_commandId = commandId.c_str();
            return false;
        }
        std::memcpy(static_cast<void*>(this), bytes, kBlockSize);
        m_commandId = commandId.c_str();
        return true;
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
