#pragma once

#include "event/CLogWriterInterface.h"

// The writer every process starts with (g_ptrLogWriter): its lines are
// captured by the simulation at a settable level (default 0).
class SimLogWriter : public CLogWriterInterface {
public:
    explicit SimLogWriter(int level = 0) : m_level(level) {}
    int GetLogLevel() const override { return m_level; }
    void SetLogLevel(int level) { m_level = level; }
    void WriteV(int level, const char* signature, int line, const char* format, va_list args) override;

private:
    int m_level;
};
