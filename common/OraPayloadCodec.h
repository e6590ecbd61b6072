#pragma once

#include <cstddef>
#include <cstdint>
#include <cstring>
#include <string>
#include <vector>

// Wire helpers for the records exchanged with the control agent and the
// requesting agent. A record's text reference never crosses the wire: its slot
// carries the text's length and the text follows the fixed block. Decoding
// checks every size and never takes a pointer from a peer's bytes; an absent
// text reads as empty. Header-only, so that the network stand-in can use it.
namespace OraPayloadCodec {

inline void PutBlock(std::vector<char>& out, const void* block, size_t size)
{
    const char* bytes = static_cast<const char*>(block);
    out.insert(out.end(), bytes, bytes + size);
}

// Appends a text of at most `bound` bytes and writes its length into the slot
// at `slot` of the block already in `out` (starting at `blockStart`).
inline void PutText(std::vector<char>& out, size_t blockStart, size_t slot, const char* text, size_t bound)
{
    const uint64_t length = text ? static_cast<uint64_t>(strnlen(text, bound)) : 0;
    std::memcpy(&out[blockStart + slot], &length, sizeof(length));
    if (length)
        out.insert(out.end(), text, text + length);
}

// Reads the text whose length sits in the slot at `slot` of the block at the
// start of `data`; the text follows the block. False when the sizes disagree.
inline bool GetText(const char* data, size_t size, size_t blockSize, size_t slot, size_t bound,
                    std::string& text)
{
    uint64_t length = 0;
    std::memcpy(&length, data + slot, sizeof(length));
    if (length > bound || length != size - blockSize)
        return false;
    text.assign(data + blockSize, static_cast<size_t>(length));
    // A zero inside would cut the text where the peer did not mean it to end.
    return text.find('\0') == std::string::npos;
}

}  // namespace OraPayloadCodec
