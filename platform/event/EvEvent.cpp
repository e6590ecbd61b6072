#include "event/EvEvent.h"

#include <atomic>
#include <charconv>
#include <climits>
#include <cstdarg>
#include <cstdio>
#include <cstdlib>
#include <iostream>
#include <string>
#include <string_view>
#include <utility>

#include "event/CLogWriterInterface.h"
#include "event/standin/DebugLevel.h"
#include "event/standin/PendingArguments.h"
#include "event/standin/SimLogWriter.h"
#include "sim/Simulation.h"
#include "util/standin/StandinSettings.h"

namespace {

// Most lines fit: they are formatted once, on the stack.
const size_t c_lineBuffer = 512;
// Events with at most this many arguments are recorded without building a list.
const size_t c_inPlaceArguments = 3;

template <typename Number>
char* Digits(char* first, char* last, Number value, int base)
{
    return std::to_chars(first, last, value, base).ptr;
}

int LevelFromSetting()
{
    int level = StandinSettings::c_everyLevel;
    std::string problem;
    if (!StandinSettings::DebugLevel(level, problem))
        StandinSettings::Tell(problem);
    return level;
}

bool EchoFromSetting()
{
    bool echo = false;
    std::string problem;
    if (!StandinSettings::DebugEcho(echo, problem))
        StandinSettings::Tell(problem);
    return echo;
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

// Formats a line on the stack when it fits (most do), else into `spill`;
// answers where the text is and its length.
template <size_t N>
inline std::pair<const char*, size_t> Format(char (&line)[N], std::string& spill, const char* format, va_list args)
{
    if (!format)
        return {"", 0};
    va_list copy;
    va_copy(copy, args);
    const int needed = std::vsnprintf(line, N, format, copy);
    va_end(copy);
    if (needed <= 0)
        return {"", 0};
    if (static_cast<size_t>(needed) < N)
        return {line, static_cast<size_t>(needed)};
    spill.resize(static_cast<size_t>(needed) + 1);
    std::vsnprintf(&spill[0], spill.size(), format, args);
    spill.resize(static_cast<size_t>(needed));
    return {spill.data(), spill.size()};
}

// Kept out of line, so that a line that is not echoed carries none of it.
[[gnu::noinline, gnu::cold]] void Echo(std::string_view kind, std::string_view tag, std::string_view text)
{
    sim::WriteLogLine(std::cerr, kind, tag, text);
    std::cerr.flush();
}

// The simulation copies the line straight into the record it keeps: a line
// costs its formatting and that one copy.
inline void Capture(std::string_view kind, int level, const char* tag, const char* text, size_t length)
{
    static const bool echo = EchoFromSetting();
    const std::string_view tagText = tag ? tag : "";
    if (echo)
        Echo(kind, tagText, std::string_view(text, length));
    sim::Simulation::Get().Log(kind, level, tagText, std::string_view(text, length));
}

void CaptureV(std::string_view kind, int level, const char* tag, const char* format, va_list args)
{
    char line[c_lineBuffer];
    std::string spill;
    const auto text = Format(line, spill, format, args);
    Capture(kind, level, tag, text.first, text.second);
}

std::atomic<uint64_t> g_processJobId{0};

// A fresh simulation starts a fresh process: no job id yet.
[[maybe_unused]] const bool g_jobIdResets = [] {
    sim::Simulation::Get().RegisterReset([] { g_processJobId = 0; });
    return true;
}();

}  // namespace

namespace evstandin {

int DebugLevel() { return CurrentLevel(); }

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

std::string ArgumentValue::ToString() const { return kind == EV_ARG_INT32 ? std::to_string(number) : text; }

void ArgumentInfo::AddArgument(const void* value, int kind)
{
    ArgumentValue& entry = m_values.emplace_back();
    entry.kind = kind;
    if (kind == EV_ARG_INT32)
        entry.number = value ? *static_cast<const int32_t*>(value) : 0;
    else
        entry.text = value ? static_cast<const char*>(value) : "";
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

void evstandin::TakeArguments(ArgumentInfo& pending, std::vector<std::string>& into)
{
    for (const auto& value : pending.Values())
        into.push_back(value.ToString());
    pending.Clear();
}

namespace {

// Records `call` with the event id, job id, flags and the pending arguments,
// then clears them. Answers true when the simulation failed the call.
bool Raise(ArgumentInfo& pending, const sim::CallName& call, int32_t eventId, uint64_t jobId, int flags)
{
    const std::vector<ArgumentValue>& values = pending.Values();
    if (values.size() <= c_inPlaceArguments) {
        // The usual few arguments go straight into the record, as texts of
        // the stack; a number argument is short enough to stay off the heap.
        char id[2 + 16] = {'0', 'x'};
        char job[24];
        char flag[16];
        const std::string_view idText(
            id, static_cast<size_t>(Digits(id + 2, id + sizeof id, static_cast<uint32_t>(eventId), 16) - id));
        const std::string_view jobText(job, static_cast<size_t>(Digits(job, job + sizeof job, jobId, 10) - job));
        const std::string_view flagText(flag, static_cast<size_t>(Digits(flag, flag + sizeof flag, flags, 10) - flag));
        std::string numbers[c_inPlaceArguments];
        std::string_view texts[c_inPlaceArguments];
        for (size_t i = 0; i < values.size(); ++i) {
            if (values[i].kind == EV_ARG_INT32) {
                numbers[i] = values[i].ToString();
                texts[i] = numbers[i];
            } else {
                texts[i] = values[i].text;
            }
        }
        bool failed = false;
        switch (values.size()) {
        case 0:
            failed = sim::Hit(call, {idText, jobText, flagText});
            break;
        case 1:
            failed = sim::Hit(call, {idText, jobText, flagText, texts[0]});
            break;
        case 2:
            failed = sim::Hit(call, {idText, jobText, flagText, texts[0], texts[1]});
            break;
        default:
            failed = sim::Hit(call, {idText, jobText, flagText, texts[0], texts[1], texts[2]});
            break;
        }
        pending.Clear();
        return failed;
    }
    std::vector<std::string> args;
    args.reserve(3 + pending.Count());
    args.push_back(sim::Hex(static_cast<uint32_t>(eventId)));
    args.push_back(std::to_string(jobId));
    args.push_back(std::to_string(flags));
    evstandin::TakeArguments(pending, args);
    return sim::Hit(call, args);
}

}  // namespace

void EvEvent::MajorEvent(int32_t eventId, uint64_t jobId, int flags)
{
    Raise(m_arguments, sim::call::EvEvent::MajorEvent, eventId, jobId, flags);
}

void EvEvent::InfoEvent(int32_t eventId, uint64_t jobId, int flags)
{
    Raise(m_arguments, sim::call::EvEvent::InfoEvent, eventId, jobId, flags);
}

void EvEvent::CriticalEvent(int32_t eventId, uint64_t jobId, int flags)
{
    Raise(m_arguments, sim::call::EvEvent::CriticalEvent, eventId, jobId, flags);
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

void EvEvent::addArgument(const char* text, int kind) { m_arguments.AddArgument(text, kind); }

void CLogWriterInterface::Write(int level, const char* signature, int line, const char* format, ...)
{
    va_list args;
    va_start(args, format);
    WriteV(level, signature, line, format, args);
    va_end(args);
}

void SimLogWriter::WriteV(int level, const char* signature, int line, const char* format, va_list args)
{
    char buffer[c_lineBuffer];
    std::string spill;
    const auto formatted = Format(buffer, spill, format, args);
    std::string text(formatted.first, formatted.second);
    text += " (line " + std::to_string(line) + ")";
    Capture("Writer", level, signature, text.data(), text.size());
}

boost::shared_ptr<CLogWriterInterface> g_ptrLogWriter(new SimLogWriter(0));
