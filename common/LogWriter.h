#pragma once

#include <cstdarg>

#include "event/CLogWriterInterface.h"

// Lines through the process-wide log writer: written only when the writer's
// level is at least the line's (-1 error, 0 information, higher more detail).
// Reached through ORA_LOG (common/ShownFormat.h), which asks Writes before it
// evaluates the line's values.
namespace logwriter {

// Whether a line of `level` would be written.
inline bool Writes(int level) { return g_ptrLogWriter && g_ptrLogWriter->GetLogLevel() >= level; }

inline void Writer(int level, const char* signature, int line, const char* format, ...)
    __attribute__((format(printf, 4, 5)));

// A line whose level the caller found on.
inline void Writer(int level, const char* signature, int line, const char* format, ...)
{
    va_list args;
    va_start(args, format);
    g_ptrLogWriter->WriteV(level, signature, line, format, args);
    va_end(args);
}

}  // namespace logwriter
