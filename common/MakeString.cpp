#include "common/MakeString.h"

#include <cstdarg>
#include <cstdio>
#include <cstring>
#include <utility>

#include "common/ShownText.h"

namespace {

const size_t c_bufferSize = 4096;

std::string MakeStringV(const char* format, va_list args)
{
    char buffer[c_bufferSize];
    buffer[0] = '\0';
    // Leave room for the full stop and the terminator, whatever the values.
    if (format)
        std::vsnprintf(buffer, c_bufferSize - 1, format, args);
    const size_t length = strnlen(buffer, c_bufferSize - 2);
    buffer[length] = '.';
    buffer[length + 1] = '\0';
    return std::string(buffer, length + 1);
}

}  // namespace

std::string MakeString(const char* format, ...)
{
    va_list args;
    va_start(args, format);
    std::string text = MakeStringV(format, args);
    va_end(args);
    return text;
}

namespace shown {

Shown MadeString(const char* format, ...)
{
    va_list args;
    va_start(args, format);
    // A text that fits costs what MakeString's does; a longer one is composed
    // whole, so that its cut goes before an escape and ends in the cut mark.
    char buffer[c_bufferSize];
    va_list measure;
    va_copy(measure, args);
    const int length = format ? std::vsnprintf(buffer, sizeof(buffer), format, measure) : 0;
    va_end(measure);
    std::string text;
    if (length < 0) {
        text = ".";
    } else if (static_cast<size_t>(length) <= c_bufferSize - 2) {
        text.reserve(static_cast<size_t>(length) + 1);
        text.assign(buffer, strnlen(buffer, static_cast<size_t>(length)));
        text += '.';
    } else {
        text = ShownText::Cut(FormatV(format, args), c_bufferSize - 2).str() + ".";
    }
    va_end(args);
    return Shown(std::move(text));
}

}  // namespace shown
