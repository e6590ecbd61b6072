#pragma once

#include <climits>
#include <functional>
#include <map>
#include <mutex>
#include <ostream>
#include <string>
#include <utility>
#include <vector>

// The simulated Varnhub server and the recorder behind every platform stand-in.
//
// Every stand-in reports each call the library makes through Simulation::Call,
// which records it (name and arguments as text, in order) and answers whether a
// fault was armed for it. Tests assert on the recorded calls; error paths are
// driven by arming faults, never by editing the library.
//
// Conventions for recorded arguments: numbers in decimal, message and event ids
// as Hex() ("0x48000097"), texts as they are; secrets are never recorded.
//
// Each platform module keeps its own simulated records (clients, instances,
// tasks, archive files, ...) and registers a reset hook and, where a scenario
// file can describe them, a section loader.
namespace sim {

struct CallRecord {
    std::string name;
    std::vector<std::string> args;
    std::string ToString() const;  // "name(arg1, arg2)"
};

struct LogLine {
    std::string kind;   // "Debug", "DebugLvl", "Error" or "Writer"
    int level = 0;
    std::string tag;    // event-library tag, or the writer's operation signature
    std::string text;
};

using Section = std::map<std::string, std::string>;
using SectionLoader = std::function<void(const Section&)>;

class Simulation {
public:
    static Simulation& Get();

    // Forgets every record, recording, armed fault and log line, and resets
    // every registered module.
    void Reset();

    // Records a call. Answers true when a fault is armed for this occurrence;
    // the armed answer is then stored in *answer (when given).
    bool Call(const std::string& name, const std::vector<std::string>& args = {},
              long long* answer = nullptr);

    // Arms a fault: the call `name` fails on its nth occurrence counted since the
    // last Reset (1-based), or on every occurrence when nth is 0, answering `answer`.
    void Fail(const std::string& name, int nth = 0, long long answer = -1);
    void ClearFaults();

    std::vector<CallRecord> Calls() const;
    std::vector<CallRecord> CallsTo(const std::string& name) const;
    size_t Count(const std::string& name) const;

    void Log(const LogLine& line);
    std::vector<LogLine> Logs() const;
    // True when a captured line's text contains `fragment`.
    bool HasLog(const std::string& fragment) const;

    // Echo every recorded call (and, with logs, every log line) as it happens.
    void SetEcho(std::ostream* out, bool logs = false);

    void RegisterReset(std::function<void()> hook);
    void RegisterSection(const std::string& section, SectionLoader loader);
    // A module's reset hook and scenario sections at once, from the constructor
    // of its one instance (never destroyed, so that the hooks stay valid).
    void RegisterModule(std::function<void()> reset,
                        const std::vector<std::pair<std::string, SectionLoader>>& sections);

    // Loads a scenario file: "[section]" headers each followed by "key = value"
    // lines; '#' starts a comment. A section may repeat; each occurrence goes to
    // the section's loader. Answers an empty text, or what was wrong.
    std::string LoadScenario(const std::string& path);
    std::string LoadScenarioText(const std::string& text);

private:
    Simulation() = default;
    struct Fault {
        std::string name;
        int nth;
        long long answer;
    };
    mutable std::recursive_mutex m_mutex;
    std::vector<CallRecord> m_calls;
    std::map<std::string, int> m_counts;
    std::vector<Fault> m_faults;
    std::vector<LogLine> m_logs;
    std::vector<std::function<void()>> m_resets;
    std::map<std::string, SectionLoader> m_sections;
    std::ostream* m_echo = nullptr;
    bool m_echoLogs = false;
};

// Shorthands used by the stand-ins.
inline bool Hit(const std::string& name, const std::vector<std::string>& args = {},
                long long* answer = nullptr)
{
    return Simulation::Get().Call(name, args, answer);
}
std::string Hex(unsigned long long value);

// Numbers in scenario values, option texts and property texts: the whole text
// is one number, decimal or 0x-hexadecimal, with an optional sign and
// nothing around it. False, with `value` untouched, for anything else and for
// a number outside [min, max].
bool ParseNumber(const std::string& text, long long& value, long long min = LLONG_MIN, long long max = LLONG_MAX);
// The same for a 64-bit unsigned value; a negative number that a signed 64-bit
// value holds is taken in two's complement, as the servers store such ids.
bool ParseUnsigned(const std::string& text, unsigned long long& value);

}  // namespace sim
