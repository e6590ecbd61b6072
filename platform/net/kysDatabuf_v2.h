#pragma once

#include <cstdint>
#include <memory>
#include <vector>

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
    // Owned, zeroed memory of the given size.
    void allocate(uint64_t size);

    void* getData() const { return m_external ? m_external : m_memory.Get(); }
    uint64_t getSize() const { return m_external ? m_externalSize : m_memory.Count(); }

    // Used by the network library while decoding a received record.
    char* KeepText(const char* text, uint64_t length);
    void FreeTexts() { m_texts.clear(); }
    size_t TextCount() const { return m_texts.size(); }

private:
    CAutoMemory<char> m_memory;
    void* m_external;
    uint64_t m_externalSize;
    std::vector<std::unique_ptr<char[]>> m_texts;
};
