// A peer's payload of each message type: the first byte picks the type, the
// rest is the payload. Two decodes into one record, then every text the record
// refers to is read, so a text freed too early shows under the sanitizer.
#include <cstdint>
#include <cstring>
#include <string>
#include <vector>

#include "net/kysDatabuf_v2.h"
#include "net/standin/KysXdr.h"
#include "net/standin/kysDatabuf_v2Impl.h"

namespace {

const uint32_t c_firstType = 0x12000000;
const uint32_t c_lastType = 0x12000100;

const std::vector<const kysxdr::Codec*>& Codecs()
{
    static const std::vector<const kysxdr::Codec*> codecs = [] {
        std::vector<const kysxdr::Codec*> found;
        for (uint32_t type = c_firstType; type <= c_lastType; ++type)
            if (const kysxdr::Codec* codec = kysxdr::Find(type))
                found.push_back(codec);
        return found;
    }();
    return codecs;
}

size_t ReadTexts(const kysxdr::Codec& codec, const kysDatabuf_v2& buffer)
{
    size_t total = 0;
    const auto* record = static_cast<const unsigned char*>(buffer.getData());
    for (size_t i = 0; i < codec.fieldCount; ++i) {
        if (codec.fields[i].kind != 's')
            continue;
        const char* text = nullptr;
        std::memcpy(&text, record + codec.fields[i].offset, sizeof text);
        if (text)
            total += std::strlen(text);
    }
    return total;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    if (size == 0 || Codecs().empty())
        return 0;
    const kysxdr::Codec& codec = *Codecs()[data[0] % Codecs().size()];
    const size_t half = (size - 1) / 2;
    kysDatabuf_v2 buffer;
    kysDatabuf_v2::Impl::Allocate(buffer, codec.recordSize);
    std::string why;
    volatile size_t sink = 0;
    kysxdr::Decode(codec.msgType, data + 1, half, buffer, why);
    sink = sink + ReadTexts(codec, buffer);
    kysxdr::Decode(codec.msgType, data + 1 + half, size - 1 - half, buffer, why);
    sink = sink + ReadTexts(codec, buffer);
    kysxdr::ClearTexts(codec.msgType, buffer);
    return 0;
}
