/*
 * Backs a message buffer with either the caller's memory or its own allocation, and keeps the
 * texts a receive decodes alive in a list owned by the buffer.
 */
#include "net/kysDatabuf_v2.h"

#include <cstring>

#include "net/standin/kysDatabuf_v2Impl.h"

kysDatabuf_v2::kysDatabuf_v2() : m_impl(new Impl) {}

kysDatabuf_v2::~kysDatabuf_v2() = default;

void kysDatabuf_v2::setExternalBuffer(void* data, uint64_t size)
{
    // Switching to external memory first frees the owned allocation and every kept text; a null
    // pointer forces the size to 0.
    m_memory.Release();
    m_impl->texts.clear();
    m_impl->external = data;
    m_impl->externalSize = data ? size : 0;
}

// External memory is used whenever it is set; otherwise the owned allocation answers.
void* kysDatabuf_v2::getData() const { return m_impl->external ? m_impl->external : m_memory.Get(); }

uint64_t kysDatabuf_v2::getSize() const { return m_impl->external ? m_impl->externalSize : m_memory.Count(); }

void kysDatabuf_v2::Impl::Allocate(kysDatabuf_v2& buffer, uint64_t size)
{
    buffer.m_impl->external = nullptr;
    buffer.m_impl->externalSize = 0;
    buffer.m_impl->texts.clear();
    buffer.m_memory.Allocate(size);
}

char* kysDatabuf_v2::Impl::KeepText(kysDatabuf_v2& buffer, const char* text, uint64_t length)
{
    std::unique_ptr<char[]> copy(new char[length + 1]);
    if (length)
        std::memcpy(copy.get(), text, length);
    // Each copy ends in a NUL, so a length of 0 gives an empty string; it lives until the buffer's
    // texts are cleared or the buffer is destroyed.
    copy[length] = '\0';
    buffer.m_impl->texts.push_back(std::move(copy));
    return buffer.m_impl->texts.back().get();
}
