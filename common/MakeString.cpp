#include "common/MakeString.h"

#include <cstdarg>
#include <cstdio>
#include <cstring>

namespace {
const size_t c_bufferSize = 4096;
}

std::string MakeString(const char* format, ...)
{
    char buffer[c_bufferSize];
    buffer[0] = '\0';
    if (format) {
        va_list args;
        va_start(args, format);
        // Leave room for the full stop and the terminator, whatever the values.
        std::vsnprintf(buffer, c_bufferSize - 1, format, args);
        va_end(args);
    }
    const size_t length = strnlen(buffer, c_bufferSize - 2);
    buffer[length] = '.';
    buffer[length + 1] = '\0';
    return std::string(buffer, length + 1);
}
