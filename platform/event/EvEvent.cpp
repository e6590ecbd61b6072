#include "event/EvEvent.h"

#include <atomic>
#include <cstdarg>
#include <cstdio>
#include <cstdlib>
#include <iostream>
#include <string>

#include "event/CLogWriterInterface.h"
#include "sim/Simulation.h"

namespace {

std::string FormatV(const char* format, va_list args)
{
    if (!format)
        return "";
    va_list copy;
    va_copy(copy, args);
    const int needed = std::vsnprintf(nullptr, 0, format, copy);
    va_end(copy);
    if (needed <= 0)
        return "";
    std::string out(static_cast<size_t>(needed) + 1, '\0');
    std::vsnprintf(&out[0], out.size(), format, args);
    out.resize(static_cast<size_t>(needed));
    return out;
}

void Capture(const char* kind, int level, const char* tag, const std::string& text)
{
    sim::Simulation::Get().Log({kind, level, tag ? tag : "", text});
    if (std::getenv("ORA_DEBUG_STDERR"))
        std::cerr << kind << " [" << (tag ? tag : "") << "] " << text << std::endl;
}

std::atomic<uint64_t> g_processJobId{0};

// A fresh simulation starts a fresh process: no job id yet.
[[maybe_unused]] const bool g_jobIdResets = [] {
    sim::Simulation::Get().RegisterReset([] { g_processJobId = 0; });
    return true;
}();

}  // namespace

EvEvent::EvEvent() : m_jobId(g_processJobId.load()) {}

void EvEvent::setJobId(uint64_t jobId)
{
    m_jobId = jobId;
    g_processJobId = jobId;
}

std::string ArgumentValue::ToString() const
{
    return kind == EV_ARG_INT32 ? std::to_string(number) : text;
}

void ArgumentInfo::AddArgument(const void* value, int kind)
{
    ArgumentValue entry;
    entry.kind = kind;
    if (kind == EV_ARG_INT32)
        entry.number = value ? *static_cast<const int32_t*>(value) : 0;
    else
        entry.text = value ? static_cast<const char*>(value) : "";
    m_values.push_back(entry);
}

void EvDebug::Debug(const char* tag, const char* format, ...)
{
    va_list args;
    va_start(args, format);
    Capture("Debug", 0, tag, FormatV(format, args));
    va_end(args);
}

void EvDebug::DebugLvl(const char* tag, int level, const char* format, ...)
{
    va_list args;
    va_start(args, format);
    Capture("DebugLvl", level, tag, FormatV(format, args));
    va_end(args);
}

void EvDebug::Error(const char* tag, const char* format, ...)
{
    va_list args;
    va_start(args, format);
    Capture("Error", -1, tag, FormatV(format, args));
    va_end(args);
}

int EvDebug::getLogId(const char* logName)
{
    (void)logName;
    return 1;
}

bool EvEvent::initialize(int initValue, int logId, int flags, void* callback, const char* text)
{
    return !sim::Hit(sim::call::EvEvent::initialize, {std::to_string(initValue), std::to_string(logId)});
}

void EvEvent::TakeArguments(std::vector<std::string>& into)
{
    for (const auto& value : m_arguments.Values())
        into.push_back(value.ToString());
    m_arguments.Clear();
}

bool EvEvent::Raise(const sim::CallName& call, int32_t eventId, uint64_t jobId, int flags)
{
    std::vector<std::string> args{sim::Hex(static_cast<uint32_t>(eventId)), std::to_string(jobId),
                                  std::to_string(flags)};
    TakeArguments(args);
    return sim::Hit(call, args);
}

void EvEvent::MajorEvent(int32_t eventId, uint64_t jobId, int flags)
{
    Raise(sim::call::EvEvent::MajorEvent, eventId, jobId, flags);
}

void EvEvent::InfoEvent(int32_t eventId, uint64_t jobId, int flags)
{
    Raise(sim::call::EvEvent::InfoEvent, eventId, jobId, flags);
}

void EvEvent::CriticalEvent(int32_t eventId, uint64_t jobId, int flags)
{
    Raise(sim::call::EvEvent::CriticalEvent, eventId, jobId, flags);
}

void EvEvent::AppendArguments(const ArgumentInfo* arguments)
{
    if (!arguments)
        return;
    for (const auto& value : arguments->Values()) {
        if (value.kind == EV_ARG_INT32)
            m_arguments.AddArgument(&value.number, EV_ARG_INT32);
        else
            m_arguments.AddArgument(value.text.c_str(), value.kind);
    }
}

void EvEvent::addArgument(const char* text, int kind)
{
    m_arguments.AddArgument(text, kind);
}

void CLogWriterInterface::Write(int level, const char* signature, int line, const char* format, ...)
{
    va_list args;
    va_start(args, format);
    WriteV(level, signature, line, format, args);
    va_end(args);
}

void SimLogWriter::WriteV(int level, const char* signature, int line, const char* format, va_list args)
{
    Capture("Writer", level, signature, FormatV(format, args) + " (line " + std::to_string(line) + ")");
}

boost::shared_ptr<CLogWriterInterface> g_ptrLogWriter(new SimLogWriter(0));
