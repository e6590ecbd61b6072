#include "net/standin/KysXdr.h"
#include "net/standin/kysDatabuf_v2Impl.h"

#include <cstring>

#include "net/KysOraMessages.h"
#include "net/kysDatabuf_v2.h"

namespace kysxdr {

namespace {

// The length that marks a null text.
const uint32_t c_absentText = 0xFFFFFFFFu;

}  // namespace

void Writer::U32(uint32_t v)
{
    for (int shift = 24; shift >= 0; shift -= 8)
        m_bytes.push_back(static_cast<unsigned char>(v >> shift));
}

void Writer::U64(uint64_t v)
{
    U32(static_cast<uint32_t>(v >> 32));
    U32(static_cast<uint32_t>(v));
}

void Writer::Text(const char* text, uint32_t bound)
{
    if (!text) {
        U32(c_absentText);
        return;
    }
    const size_t length = strnlen(text, bound);
    U32(static_cast<uint32_t>(length));
    m_bytes.insert(m_bytes.end(), text, text + length);
}

bool Reader::U32(uint32_t& v)
{
    if (m_size - m_pos < 4)
        return false;
    v = 0;
    for (int i = 0; i < 4; ++i)
        v = (v << 8) | m_data[m_pos++];
    return true;
}

bool Reader::U64(uint64_t& v)
{
    uint32_t high = 0, low = 0;
    if (!U32(high) || !U32(low))
        return false;
    v = (static_cast<uint64_t>(high) << 32) | low;
    return true;
}

bool Reader::Text(std::string& text, bool& present, uint32_t bound)
{
    uint32_t length = 0;
    if (!U32(length))
        return false;
    if (length == c_absentText) {
        present = false;
        text.clear();
        return true;
    }
    if (length > bound || m_size - m_pos < length)
        return false;
    present = true;
    text.assign(reinterpret_cast<const char*>(m_data + m_pos), length);
    m_pos += length;
    // A zero inside would cut the text where the peer did not mean it to end.
    return text.find('\0') == std::string::npos;
}

namespace {

// Field access at byte offsets of a record, in the host's layout.
template <typename T>
T Get(const unsigned char* record, size_t offset)
{
    T value;
    std::memcpy(&value, record + offset, sizeof(T));
    return value;
}

template <typename T>
void Put(unsigned char* record, size_t offset, T value)
{
    std::memcpy(record + offset, &value, sizeof(T));
}

// A text read from the payload, waiting for the whole payload to be accepted.
struct PendingText {
    size_t offset;
    std::string text;
};

bool EncodeFields(const Field* fields, size_t count, const unsigned char* record, Writer& out)
{
    for (size_t i = 0; i < count; ++i) {
        switch (fields[i].kind) {
        case 'q':
            out.U64(Get<uint64_t>(record, fields[i].offset));
            break;
        case 'l':
            out.U32(Get<uint32_t>(record, fields[i].offset));
            break;
        case 's':
            out.Text(Get<const char*>(record, fields[i].offset), fields[i].bound);
            break;
        default:
            return false;
        }
    }
    return true;
}

bool DecodeFields(const Field* fields, size_t count, Reader& in, unsigned char* record, std::vector<PendingText>& texts)
{
    for (size_t i = 0; i < count; ++i) {
        switch (fields[i].kind) {
        case 'q': {
            uint64_t v = 0;
            if (!in.U64(v))
                return false;
            Put<uint64_t>(record, fields[i].offset, v);
            break;
        }
        case 'l': {
            uint32_t v = 0;
            if (!in.U32(v))
                return false;
            Put<uint32_t>(record, fields[i].offset, v);
            break;
        }
        case 's': {
            std::string text;
            bool present = false;
            if (!in.Text(text, present, fields[i].bound))
                return false;
            texts.push_back({fields[i].offset, std::move(text)});
            break;
        }
        default:
            return false;
        }
    }
    return in.AtEnd();
}

const Field c_threadInfo[] = {{'q', 0}, {'q', 8}, {'s', 16}, {'q', 24}, {'q', 32}, {'q', 40}, {'q', 48}};
const Field c_stopThread[] = {{'q', 0}, {'q', 8}};
const Field c_stopJob[] = {{'q', 0}};
const Field c_browseErr[] = {{'s', 0, c_maxErrorText}, {'q', 8}};
const Field c_rmanLog[] = {{'q', 0}};
const Field c_jobInfo[] = {{'s', 0, c_maxCommandId},
                           {'q', 8},
                           {'l', 16},
                           {'q', 24},
                           {'l', 32},
                           {'l', 36},
                           {'q', 40},
                           {'q', 48},
                           {'q', 56},
                           {'l', 64},
                           {'l', 68}};
const Field c_createFailed[] = {{'l', 0}, {'s', 8, c_maxErrorText}, {'l', 16}};

#define ORA_CODEC(type, size, fields)                      \
    {                                                      \
        type, size, fields, sizeof(fields) / sizeof(Field) \
    }

const Codec c_codecs[] = {
    ORA_CODEC(ORA_MSG_RMAN_LOG_1, 8, c_rmanLog),
    ORA_CODEC(ORA_MSG_RMAN_LOG_2, 8, c_rmanLog),
    ORA_CODEC(ORA_MSG_THREAD_CONTINUE, 56, c_threadInfo),
    ORA_CODEC(ORA_MSG_STOP_THREAD, 16, c_stopThread),
    // The job record is read for its job id only.
    ORA_CODEC(ORA_MSG_STOP_JOB, 8, c_stopJob),
    ORA_CODEC(ORA_MSG_BROWSE_FAILED_ERR, 16, c_browseErr),
    ORA_CODEC(ORA_MSG_CONTROL_JOB_INFO, 72, c_jobInfo),
    ORA_CODEC(KELBRANT_CREAT_FAILED, 24, c_createFailed),
};

}  // namespace

const Codec* Find(uint64_t msgType)
{
    for (const Codec& codec : c_codecs)
        if (codec.msgType == msgType)
            return &codec;
    return nullptr;
}

bool Encode(uint64_t msgType, const kysDatabuf_v2& buffer, std::vector<unsigned char>& out, std::string& why)
{
    out.clear();
    const Codec* codec = Find(msgType);
    // A message without data is valid only for a type that carries no record.
    if (!buffer.getData() || buffer.getSize() == 0) {
        if (!codec)
            return true;
        why = "message without its record";
        return false;
    }
    if (!codec) {
        why = "no encoding for the message type";
        return false;
    }
    if (buffer.getSize() < codec->recordSize) {
        why = "buffer smaller than the message record";
        return false;
    }
    Writer writer;
    if (!EncodeFields(codec->fields, codec->fieldCount, static_cast<const unsigned char*>(buffer.getData()), writer)) {
        why = "record could not be encoded";
        return false;
    }
    out = writer.Bytes();
    return true;
}

void ClearTexts(uint64_t msgType, kysDatabuf_v2& buffer)
{
    const Codec* codec = Find(msgType);
    if (!codec || !buffer.getData() || buffer.getSize() < codec->recordSize)
        return;
    unsigned char* record = static_cast<unsigned char*>(buffer.getData());
    for (size_t i = 0; i < codec->fieldCount; ++i)
        if (codec->fields[i].kind == 's')
            Put<char*>(record, codec->fields[i].offset, nullptr);
}

bool Decode(uint64_t msgType, const unsigned char* data, size_t size, kysDatabuf_v2& buffer, std::string& why)
{
    const Codec* codec = Find(msgType);
    // A type that carries a record needs it: without one the caller would read
    // whatever its memory held as the peer's values.
    if (size == 0) {
        if (!codec)
            return true;
        why = "message without its record";
        return false;
    }
    if (!codec) {
        why = "no encoding for the message type";
        return false;
    }
    if (!buffer.getData() || buffer.getSize() < codec->recordSize) {
        why = "receive buffer smaller than the message record";
        return false;
    }
    // Decode into a scratch copy so that a malformed payload leaves the
    // caller's record as it was, with the texts it points at still alive.
    std::vector<unsigned char> scratch(static_cast<unsigned char*>(buffer.getData()),
                                       static_cast<unsigned char*>(buffer.getData()) + codec->recordSize);
    std::vector<PendingText> texts;
    Reader reader(data, size);
    if (!DecodeFields(codec->fields, codec->fieldCount, reader, scratch.data(), texts)) {
        why = "malformed payload for the message type";
        return false;
    }
    // Accepted: the old texts go with the record that pointed at them. The
    // record refers to the buffer's copies; an absent text reads as empty so
    // that no reader meets a null where the sender left the text out.
    kysDatabuf_v2::Impl::FreeTexts(buffer);
    for (const PendingText& pending : texts)
        Put<char*>(scratch.data(), pending.offset,
                   kysDatabuf_v2::Impl::KeepText(buffer, pending.text.data(), pending.text.size()));
    std::memcpy(buffer.getData(), scratch.data(), codec->recordSize);
    return true;
}

}  // namespace kysxdr
