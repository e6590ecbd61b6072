/*
 * Formats printf-style text as shown text: a first vsnprintf on a copy of the argument list
 * measures the result, and a second writes it into a buffer of that length plus its terminator.
 */
#include "common/ShownFormat.h"

#include <cstdio>
#include <vector>

namespace shown {

Shown Format(const char* format, ...)
{
    va_list args;
    va_start(args, format);
    Shown text = FormatV(format, args);
    va_end(args);
    return text;
}

Shown FormatV(const char* format, va_list args)
{
    if (!format)
        return Shown();
    va_list measure;
    va_copy(measure, args);
    const int length = std::vsnprintf(nullptr, 0, format, measure);
    va_end(measure);
    // A negative length (a formatting failure) and an empty result both give empty text.
    if (length <= 0)
        return Shown();
    std::vector<char> buffer(static_cast<size_t>(length) + 1);
    std::vsnprintf(buffer.data(), buffer.size(), format, args);
    return Shown(std::string(buffer.data(), static_cast<size_t>(length)));
}

}  // namespace shown
