// The Oracle information library's answer to the size request: data size, a
// comma, maximum size. Each size is its field's leading digits after blanks
// and an optional '+' (none: 0, beyond 64 bits: the largest); a negative
// field is no size, 0, never 2^64 minus it. Checked against a model.
#include <cctype>
#include <climits>
#include <string>

#include "FuzzSupport.h"
#include "agentshared/OraInfoText.h"

namespace {

using fuzz::Check;

unsigned long long Model(const std::string& field)
{
    size_t at = 0;
    while (at < field.size() && std::isspace(static_cast<unsigned char>(field[at])))
        ++at;
    if (at < field.size() && field[at] == '+')
        ++at;
    unsigned __int128 value = 0;
    for (; at < field.size() && field[at] >= '0' && field[at] <= '9'; ++at) {
        value = value * 10 + static_cast<unsigned>(field[at] - '0');
        if (value > ULLONG_MAX)
            return ULLONG_MAX;
    }
    return static_cast<unsigned long long>(value);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    // The library's answers are C texts: they end at a NUL.
    std::string answer(reinterpret_cast<const char*>(data), size);
    answer = answer.substr(0, answer.find('\0'));
    OraInfoText::Sizes sizes;
    const size_t comma = answer.find(',');
    const bool split = OraInfoText::SplitSizes(answer, sizes);
    Check(split == (comma != std::string::npos));
    if (!split) {
        Check(sizes.data == 0 && sizes.max == 0);
        return 0;
    }
    Check(sizes.data == Model(answer.substr(0, comma)));
    Check(sizes.max == Model(answer.substr(comma + 1)));
    return 0;
}
