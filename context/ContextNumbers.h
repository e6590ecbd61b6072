#pragma once

#include <cerrno>
#include <climits>
#include <cstdlib>
#include <string>

// Numbers in option texts, read the way atoi and atol read them (leading
// blanks and a sign, then decimal digits; no digits give 0), except that a
// value beyond the target's range gives 0 instead of undefined behaviour.
namespace ctxnum {

inline long long LeadingNumber(const std::string& text, long long min, long long max)
{
    errno = 0;
    char* end = nullptr;
    const long long value = std::strtoll(text.c_str(), &end, 10);
    if (end == text.c_str() || errno == ERANGE || value < min || value > max)
        return 0;
    return value;
}

inline int AtoI(const std::string& text) { return static_cast<int>(LeadingNumber(text, INT_MIN, INT_MAX)); }

inline long AtoL(const std::string& text) { return static_cast<long>(LeadingNumber(text, LONG_MIN, LONG_MAX)); }

}  // namespace ctxnum
