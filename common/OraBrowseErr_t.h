#pragma once

#include <cstdint>
#include <cstring>

// The browse-failure payload sent to the requesting agent (message 0x12000016).
// The network library carries the error text by value, never the reference.
struct OraBrowseErr_t {
    OraBrowseErr_t() { std::memset(static_cast<void*>(this), 0, sizeof(*this)); }

    const char* m_errorText;
    int64_t m_oraErrorCode;
};
static_assert(sizeof(OraBrowseErr_t) == 16, "browse-failure block is 16 bytes");
