/*
 * Carries the create-job failure reply as a 24-byte block whose text slot holds, on the wire, the
 * text's length, with the text bytes following. Encode sends a copy with the reference nulled, and
 * Decode rebuilds the record from a peer's bytes and points the reference at the caller's string.
 */
#pragma once

#include <cstddef>
#include <cstdint>
#include <cstring>
#include <string>
#include <vector>

#include "common/OraPayloadCodec.h"

// The control agent's failure reply to a job creation (message 0x1200002c).
// Kind 1 means invalid media parameters.
struct OraControlAgentCreateJob_t {
    static constexpr size_t kBlockSize = 24;
    static constexpr size_t kMaxErrorText = 4096;

    OraControlAgentCreateJob_t() { Clear(); }
    void Clear() { std::memset(static_cast<void*>(this), 0, sizeof(*this)); }

    std::vector<char> Encode() const
    {
        // The copy is nulled so that no local address goes out, while this record keeps its own
        // reference.
        OraControlAgentCreateJob_t block(*this);
        block.m_errorText = nullptr;
        std::vector<char> out;
        OraPayloadCodec::PutBlock(out, &block, kBlockSize);
        OraPayloadCodec::PutText(out, 0, 8, m_errorText, kMaxErrorText);
        return out;
    }
    bool Decode(const void* data, size_t size, std::string& errorText)
    {
        Clear();
        errorText.clear();
        const char* bytes = static_cast<const char*>(data);
        if (!bytes || size < kBlockSize ||
            !OraPayloadCodec::GetText(bytes, size, kBlockSize, 8, kMaxErrorText, errorText)) {
            errorText.clear();
            // Even on failure the reference points at the cleared string, so readers see empty
            // text rather than null.
            m_errorText = errorText.c_str();
            return false;
        }
        // The memcpy puts the peer's length into m_errorText, so the reference is set to the
        // caller's string right after.
        std::memcpy(static_cast<void*>(this), bytes, kBlockSize);
        m_errorText = errorText.c_str();
        return true;
    }

    int32_t m_kind;
    int32_t m_align1;
    const char* m_errorText;
    int32_t m_errorCode;
    int32_t m_align2;
};
static_assert(sizeof(OraControlAgentCreateJob_t) == 24, "create-job reply block is 24 bytes");
