#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <vector>

#include "net/kysDatabuf_v2.h"

// The stand-in's side of a network buffer: where the caller's record is, and
// the texts a receive decoded into it, which the buffer keeps until the
// message is freed.
struct kysDatabuf_v2::Impl {
    void* external = nullptr;
    uint64_t externalSize = 0;
    std::vector<std::unique_ptr<char[]>> texts;

    // Owned, zeroed memory of the given size in place of the caller's record.
    static void Allocate(kysDatabuf_v2& buffer, uint64_t size);
    // A copy of the text that lives as long as the buffer keeps its texts.
    static char* KeepText(kysDatabuf_v2& buffer, const char* text, uint64_t length);
    static void FreeTexts(kysDatabuf_v2& buffer) { buffer.m_impl->texts.clear(); }
    static size_t TextCount(const kysDatabuf_v2& buffer) { return buffer.m_impl->texts.size(); }
};
