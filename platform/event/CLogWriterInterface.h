#pragma once

#include <cstdarg>

#include <boost/shared_ptr.hpp>

// The process-wide log writer. Callers ask for its level first and write only
// when it is at least the line's level (-1 error, 0 information, 1-7 detail).
class CLogWriterInterface {
public:
    virtual ~CLogWriterInterface() = default;
    virtual int GetLogLevel() const = 0;
    virtual void WriteV(int level, const char* signature, int line, const char* format, va_list args) = 0;

    void Write(int level, const char* signature, int line, const char* format, ...)
        __attribute__((format(printf, 5, 6)));
};

extern boost::shared_ptr<CLogWriterInterface> g_ptrLogWriter;
