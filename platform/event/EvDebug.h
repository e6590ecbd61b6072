#pragma once

// The event library's debug log. Lines are captured by the simulation (tests
// read them back) and echoed to stderr when ORA_DEBUG_STDERR is "1". A
// DebugLvl line above the debug level is dropped before anything is
// formatted, so callers pass their values as they are and never test the
// level themselves.
class EvDebug {
public:
    virtual ~EvDebug() = default;

    void Debug(const char* tag, const char* format, ...) __attribute__((format(printf, 3, 4)));
    void DebugLvl(const char* tag, int level, const char* format, ...) __attribute__((format(printf, 4, 5)));
    void Error(const char* tag, const char* format, ...) __attribute__((format(printf, 3, 4)));

    // The log id of a log name (null or empty: the process's default log).
    static int getLogId(const char* logName = nullptr);
};
