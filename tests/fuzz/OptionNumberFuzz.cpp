// Numbers in task option texts and instance values read as atoi reads them:
// the restore's recover text, the Oracle version's major release, a mover's
// client id. The number is the text's leading digits after blanks and one
// sign (none: 0); a number outside the reader's range is 0, never one cut to
// its width. Checked against a model.
#include <climits>
#include <string>

#include "FuzzSupport.h"
#include "context/ContextNumbers.h"

namespace {

using fuzz::Check;

const size_t c_maxInput = 256;
const long long c_smallMax = 1000;

// The leading number's value, or false when it has no digits or is beyond
// any 64-bit value.
bool Model(const std::string& text, __int128& value)
{
    bool negative = false;
    size_t at = fuzz::DigitsStart(text, negative);
    const size_t first = at;
    unsigned __int128 magnitude = 0;
    bool huge = false;
    for (; at < text.size() && text[at] >= '0' && text[at] <= '9'; ++at) {
        magnitude = magnitude * 10 + static_cast<unsigned>(text[at] - '0');
        if (magnitude > static_cast<unsigned __int128>(ULLONG_MAX))
            huge = true, magnitude = ULLONG_MAX;
    }
    if (at == first || huge)
        return false;
    value = negative ? -static_cast<__int128>(magnitude) : static_cast<__int128>(magnitude);
    return true;
}

long long Expected(const std::string& text, long long min, long long max)
{
    __int128 value = 0;
    if (!Model(text, value) || value < min || value > max)
        return 0;
    return static_cast<long long>(value);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    if (size > c_maxInput)
        return 0;
    // The texts are C texts: they end at a NUL.
    std::string text(reinterpret_cast<const char*>(data), size);
    text = text.substr(0, text.find('\0'));
    Check(ctxnum::AtoI(text) == Expected(text, INT_MIN, INT_MAX));
    Check(ctxnum::AtoL(text) == Expected(text, LONG_MIN, LONG_MAX));
    Check(ctxnum::LeadingNumber(text, LLONG_MIN, LLONG_MAX) == Expected(text, LLONG_MIN, LLONG_MAX));
    Check(ctxnum::LeadingNumber(text, 0, c_smallMax) == Expected(text, 0, c_smallMax));
    return 0;
}
