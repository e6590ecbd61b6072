#include "common/MakeString.h"

#include <cstdarg>
#include <cstdio>
#include <cstring>

namespace {
const size_t kBufferSize = 4096;
}

std::string MakeString(const char* format, ...)
{
    char buffer[kBufferSize];
    buffer[0] = '\0';
    if (format) {
        va_list args;
        va_start(args, format);
        // Leave room for the full stop and the terminator, whatever the values.
        std::vsnprintf(buffer, kBufferSize - 1, format, args);
        va_end(args);
    }
    const size_t length = strnlen(buffer, kBufferSize - 2);
    buffer[length] = '.';
    buffer[length + 1] = '\0';
    return std::string(buffer, length + 1);
}
