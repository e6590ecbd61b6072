#pragma once

#include <cstdint>
#include <memory>

#include "net/CAutoMemory.h"

// The data of one network message: the caller's record, or memory the buffer
// allocated itself. Texts that a receive decodes into the record belong to the
// buffer until the message is freed (CKyNetwork::FreeReceivedMessage) or the
// buffer is destroyed.
class kysDatabuf_v2 {
public:
    kysDatabuf_v2();
    ~kysDatabuf_v2();
    kysDatabuf_v2(const kysDatabuf_v2&) = delete;
    kysDatabuf_v2& operator=(const kysDatabuf_v2&) = delete;

    // Refers to the caller's memory, which the buffer never frees.
    void setExternalBuffer(void* data, uint64_t size);
    void* getData() const;
    uint64_t getSize() const;

    // The implementation's own state.
    struct Impl;

private:
    CAutoMemory<char> m_memory;  // owns the data when the buffer allocated it
    std::unique_ptr<Impl> m_impl;
};
