#pragma once

#include <cstddef>
#include <cstdint>
#include <cstring>
#include <string>
#include <vector>

#include "common/OraPayloadCodec.h"

// The browse-failure payload sent to the requesting agent (message 0x12000016).
struct OraBrowseErr_t {
    static constexpr size_t kBlockSize = 16;
    static constexpr size_t kMaxErrorText = 4096;

    OraBrowseErr_t() { Clear(); }
    void Clear() { std::memset(static_cast<void*>(this), 0, sizeof(*this)); }

    std::vector<char> Encode() const
    {
        OraBrowseErr_t block(*this);
        block.m_errorText = nullptr;
        std::vector<char> out;
        OraPayloadCodec::PutBlock(out, &block, kBlockSize);
        OraPayloadCodec::PutText(out, 0, 0, m_errorText, kMaxErrorText);
        return out;
    }
    bool Decode(const void* data, size_t size, std::string& errorText)
    {
        Clear();
        errorText.clear();
        const char* bytes = static_cast<const char*>(data);
        if (!bytes || size < kBlockSize ||
            !OraPayloadCodec::GetText(bytes, size, kBlockSize, 0, kMaxErrorText, errorText)) {
            errorText.clear();
            m_errorText = errorText.c_str();
            return false;
        }
        std::memcpy(static_cast<void*>(this), bytes, kBlockSize);
        m_errorText = errorText.c_str();
        return true;
    }

    const char* m_errorText;
    uint64_t m_oraErrorCode;
};
static_assert(sizeof(OraBrowseErr_t) == 16, "browse-failure block is 16 bytes");
