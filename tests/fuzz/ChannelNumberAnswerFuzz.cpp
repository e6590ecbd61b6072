// The text of the agent's continue message, "GetChannelNumber=" and a number,
// as the SBT side reads its channel number from it. The input is the text as
// the record carries it (up to a NUL); an empty input stands for a record
// without a text. A number is taken exactly when the text begins with the key
// and a decimal number from 0 to INT_MAX follows (blanks and one sign before
// it, anything after it), the number read is that one, and a refused text
// leaves the caller's number alone; the agent's own text of any number taken
// reads back as that number.
#include <climits>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <string>

#include "FuzzSupport.h"
#include "job/OraSbtJobUnit.h"

namespace {

const size_t c_maxInput = 256;
const char* const c_key = "GetChannelNumber=";
const uint32_t c_untouched = 0xFFFFFFFFu;
const int c_decimal = 10;

using fuzz::Check;

bool IsSpace(char c) { return c != '\0' && std::strchr(" \t\n\v\f\r", c) != nullptr; }

// The channel number the text carries, read digit by digit; false for none.
bool Expected(const char* text, uint32_t& number)
{
    const size_t keyLength = std::strlen(c_key);
    if (!text || std::strncmp(text, c_key, keyLength) != 0)
        return false;
    const char* at = text + keyLength;
    while (IsSpace(*at))
        ++at;
    bool negative = false;
    if (*at == '+' || *at == '-')
        negative = *at++ == '-';
    if (*at < '0' || *at > '9')
        return false;
    unsigned long long value = 0;
    for (; *at >= '0' && *at <= '9'; ++at) {
        value = value * c_decimal + static_cast<unsigned long long>(*at - '0');
        if (value > static_cast<unsigned long long>(INT_MAX))
            return false;
    }
    if (negative && value != 0)
        return false;
    number = static_cast<uint32_t>(value);
    return true;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    if (size > c_maxInput)
        return 0;
    const std::string held(reinterpret_cast<const char*>(data), size);
    const char* text = size == 0 ? nullptr : held.c_str();

    uint32_t expected = c_untouched;
    const bool carries = Expected(text, expected);
    uint32_t number = c_untouched;
    Check(OraSbtJobUnit::ChannelNumberFrom(text, number) == carries);
    Check(number == expected);
    if (!carries)
        return 0;

    char sent[64];
    std::snprintf(sent, sizeof(sent), "%s%d", c_key, static_cast<int>(number));
    uint32_t again = c_untouched;
    Check(OraSbtJobUnit::ChannelNumberFrom(sent, again) && again == number);
    return 0;
}
