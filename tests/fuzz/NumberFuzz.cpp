// The strict number parser: a number is accepted only when the whole text is
// one, inside the bounds asked for.
#include <cctype>
#include <climits>
#include <cstdlib>
#include <string>

#include "sim/Simulation.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    const std::string text(reinterpret_cast<const char*>(data), size);
    const bool plain = !text.empty() && text.find('\0') == std::string::npos &&
                       !std::isspace(static_cast<unsigned char>(text.front())) &&
                       !std::isspace(static_cast<unsigned char>(text.back()));
    long long value = 7;
    if (sim::ParseNumber(text, value, -1000, 1000) && (!plain || value < -1000 || value > 1000))
        std::abort();
    if (sim::ParseNumber(text, value) && !plain)
        std::abort();
    // A range without negative numbers takes no sign at all.
    const bool hasSign = !text.empty() && (text[0] == '-' || text[0] == '+');
    if (sim::ParseNumber(text, value, 0, 1000) && (!plain || hasSign || value < 0 || value > 1000))
        std::abort();
    unsigned long long unsignedValue = 7;
    if (sim::ParseUnsigned(text, unsignedValue) && !plain)
        std::abort();
    if (sim::ParseCount(text, unsignedValue, 1000) && (!plain || hasSign || unsignedValue > 1000))
        std::abort();
    return 0;
}
