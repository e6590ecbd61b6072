#include "event/EvEvent.h"

#include <atomic>
#include <climits>
#include <cstdarg>
#include <cstdio>
#include <cstdlib>
#include <iostream>
#include <string>

#include "event/CLogWriterInterface.h"
#include "event/standin/DebugLevel.h"
#include "sim/Simulation.h"

namespace {

const char* const c_levelSetting = "ORA_DEBUG_LEVEL";
const char* const c_echoSetting = "ORA_DEBUG_STDERR";
const int c_everyLevel = INT_MAX;
// Most lines fit: they are formatted once, on the stack.
const size_t c_lineBuffer = 512;

int LevelFromSetting()
{
    long long level = 0;
    const char* text = std::getenv(c_levelSetting);
    return text && sim::ParseNumber(text, level, INT_MIN, INT_MAX) ? static_cast<int>(level) : c_everyLevel;
}

// Read on every detail line: a plain atomic, so that a line whose level is
// off costs a compare. The setting is read at the first line.
const int c_levelUnread = INT_MIN;
std::atomic<int> g_debugLevel{c_levelUnread};

int CurrentLevel()
{
    const int level = g_debugLevel.load(std::memory_order_relaxed);
    if (level != c_levelUnread)
        return level;
    const int fromSetting = LevelFromSetting();
    g_debugLevel.store(fromSetting, std::memory_order_relaxed);
    return fromSetting;
}

// A reset of the simulation brings the setting back.
[[maybe_unused]] const bool g_levelResets = [] {
    sim::Simulation::Get().RegisterReset([] { g_debugLevel.store(c_levelUnread, std::memory_order_relaxed); });
    return true;
}();

// Formats into `out`, reusing its room.
void FormatInto(std::string& out, const char* format, va_list args)
{
    out.clear();
    if (!format)
        return;
    char line[c_lineBuffer];
    va_list copy;
    va_copy(copy, args);
    const int needed = std::vsnprintf(line, sizeof(line), format, copy);
    va_end(copy);
    if (needed <= 0)
        return;
    if (static_cast<size_t>(needed) < sizeof(line)) {
        out.assign(line, static_cast<size_t>(needed));
        return;
    }
    out.resize(static_cast<size_t>(needed) + 1);
    std::vsnprintf(&out[0], out.size(), format, args);
    out.resize(static_cast<size_t>(needed));
}

// Lines reach the simulation through one record per thread, which keeps its
// room from line to line: a line costs its formatting and the copy the
// simulation keeps.
sim::LogLine& Scratch(const char* kind, int level, const char* tag)
{
    thread_local sim::LogLine line;
    line.kind.assign(kind);
    line.level = level;
    line.tag.assign(tag ? tag : "");
    return line;
}

void Capture(const sim::LogLine& line)
{
    static const bool echo = std::getenv(c_echoSetting) != nullptr;
    if (echo)
        std::cerr << line.kind << " [" << line.tag << "] " << line.text << std::endl;
    sim::Simulation::Get().Log(line);
}

void CaptureV(const char* kind, int level, const char* tag, const char* format, va_list args)
{
    sim::LogLine& line = Scratch(kind, level, tag);
    FormatInto(line.text, format, args);
    Capture(line);
}

std::atomic<uint64_t> g_processJobId{0};

// A fresh simulation starts a fresh process: no job id yet.
[[maybe_unused]] const bool g_jobIdResets = [] {
    sim::Simulation::Get().RegisterReset([] { g_processJobId = 0; });
    return true;
}();

}  // namespace

namespace evstandin {

int DebugLevel()
{
    return CurrentLevel();
}

void SetDebugLevel(int level)
{
    g_debugLevel.store(level == c_levelUnread ? level + 1 : level, std::memory_order_relaxed);
}

}  // namespace evstandin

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
    m_values.push_back(std::move(entry));
}

void EvDebug::Debug(const char* tag, const char* format, ...)
{
    va_list args;
    va_start(args, format);
    CaptureV("Debug", 0, tag, format, args);
    va_end(args);
}

void EvDebug::DebugLvl(const char* tag, int level, const char* format, ...)
{
    if (level > CurrentLevel())
        return;
    va_list args;
    va_start(args, format);
    CaptureV("DebugLvl", level, tag, format, args);
    va_end(args);
}

void EvDebug::Error(const char* tag, const char* format, ...)
{
    va_list args;
    va_start(args, format);
    CaptureV("Error", -1, tag, format, args);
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
    std::vector<std::string> args;
    args.reserve(3 + m_arguments.Count());
    args.push_back(sim::Hex(static_cast<uint32_t>(eventId)));
    args.push_back(std::to_string(jobId));
    args.push_back(std::to_string(flags));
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
    sim::LogLine& record = Scratch("Writer", level, signature);
    FormatInto(record.text, format, args);
    record.text += " (line " + std::to_string(line) + ")";
    Capture(record);
}

boost::shared_ptr<CLogWriterInterface> g_ptrLogWriter(new SimLogWriter(0));
