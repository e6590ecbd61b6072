#include "net/kysDatabuf_v2.h"

#include <cstring>

kysDatabuf_v2::kysDatabuf_v2() : m_external(nullptr), m_externalSize(0) {}

kysDatabuf_v2::~kysDatabuf_v2() = default;

void kysDatabuf_v2::setExternalBuffer(void* data, uint64_t size)
{
    m_memory.Release();
    m_texts.clear();
    m_external = data;
    m_externalSize = data ? size : 0;
}

void kysDatabuf_v2::allocate(uint64_t size)
{
    m_external = nullptr;
    m_externalSize = 0;
    m_texts.clear();
    m_memory.Allocate(size);
}

char* kysDatabuf_v2::KeepText(const char* text, uint64_t length)
{
    std::unique_ptr<char[]> copy(new char[length + 1]);
    if (length)
        std::memcpy(copy.get(), text, length);
    copy[length] = '\0';
    m_texts.push_back(std::move(copy));
    return m_texts.back().get();
}
