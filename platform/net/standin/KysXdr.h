#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

class kysDatabuf_v2;

// Typed payload encoding of the network library. Each message type has a codec
// that knows its record layout; a type without one cannot be sent or received.
// Integers are big-endian on the wire, texts a 32-bit length and the bytes; a
// record's text reference never crosses the wire, only the text it points to.
namespace kysxdr {

// Longest text a field carries: a longer one goes out cut at its bound, a
// longer one from a peer is refused.
const uint32_t c_maxText = 64 * 1024;
const uint32_t c_maxCommandId = 512;
const uint32_t c_maxErrorText = 4096;

class Writer {
public:
    void U32(uint32_t v);
    void U64(uint64_t v);
    // A null text and an empty one differ on the wire. At most `bound` bytes
    // of the text are read and sent.
    void Text(const char* text, uint32_t bound = c_maxText);
    const std::vector<unsigned char>& Bytes() const { return m_bytes; }

private:
    std::vector<unsigned char> m_bytes;
};

class Reader {
public:
    Reader(const unsigned char* data, size_t size) : m_data(data), m_size(size), m_pos(0) {}
    bool U32(uint32_t& v);
    bool U64(uint64_t& v);
    // present=false for a null text. False for a text beyond `bound` or
    // beyond the payload, and for one with a zero byte inside.
    bool Text(std::string& text, bool& present, uint32_t bound = c_maxText);
    bool AtEnd() const { return m_pos == m_size; }

private:
    const unsigned char* m_data;
    size_t m_size;
    size_t m_pos;
};

// One field of a record: 'q' 64-bit, 'l' 32-bit, 's' text reference (a
// pointer in memory), at a byte offset; a text field has its length bound.
struct Field {
    char kind;
    size_t offset;
    uint32_t bound = c_maxText;
};

struct Codec {
    uint32_t msgType;
    size_t recordSize;  // bytes of the caller's record
    const Field* fields;
    size_t fieldCount;
};

// The codec of a message type, or null.
const Codec* Find(uint64_t msgType);

// Encodes the record in the buffer; false when the type has no codec or the
// buffer is smaller than the record. A message without data is valid only for
// a type that has no codec, on both ends.
bool Encode(uint64_t msgType, const kysDatabuf_v2& buffer, std::vector<unsigned char>& out, std::string& why);
// Clears the text references of a received record before its texts are freed.
void ClearTexts(uint64_t msgType, kysDatabuf_v2& buffer);
// Decodes into the buffer's record; texts are kept by the buffer, and a text
// the peer left out reads as empty. The buffer's earlier texts are freed only
// when a new record replaces the one that points at them: a refused payload,
// or a message that carries no record, leaves the record and its texts alive.
bool Decode(uint64_t msgType, const unsigned char* data, size_t size, kysDatabuf_v2& buffer, std::string& why);

}  // namespace kysxdr
