#include "common/MakeString.h"

#include <cstdarg>
#include <cstdio>
#include <cstring>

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
    Shown text(MakeStringV(format, args));
    va_end(args);
    return text;
}

}  // namespace shown
