#pragma once

#include <sys/types.h>

#include <algorithm>
#include <climits>
#include <cstddef>
#include <cstdint>
#include <deque>
#include <functional>
#include <initializer_list>
#include <map>
#include <mutex>
#include <ostream>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "sim/CallNames.h"
#include "sim/Section.h"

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
    std::string kind;  // "Debug", "DebugLvl", "Error" or "Writer"
    int level = 0;
    std::string tag;  // event-library tag, or the writer's operation signature
    std::string text;
};

using SectionLoader = std::function<void(const Section&)>;

// A section a module loads: its name, the keys its loader reads, the loader.
struct ScenarioSection {
    std::string name;
    SectionFormat format;
    SectionLoader load;
    // False for a loader of a test's own, which no format describes.
    bool listed = true;
};

class Simulation {
public:
    // The call log keeps at most this many records (and as many log lines) by
    // default; older ones are dropped, the counts are kept.
    static constexpr size_t c_defaultLogLimit = 100000;

    static Simulation& Get();

    // Forgets every record, recording, armed fault and log line, and resets
    // every registered module. The log limit stays.
    void Reset();

    // Records a call. Answers true when a fault is armed for this occurrence;
    // the armed answer is then stored in *answer (when given).
    bool Call(const CallName& name, const std::vector<std::string>& args = {}, long long* answer = nullptr);
    // The same for arguments listed in place: they are copied straight into
    // the kept record, with no list built for the call.
    bool Call(const CallName& name, std::initializer_list<std::string_view> args, long long* answer = nullptr);

    // Arms a fault: the call fails on its nth occurrence counted since the last
    // Reset (1-based), or on every occurrence when nth is 0, answering `answer`.
    // It must fire before the test ends.
    void Fail(const CallName& name, int nth = 0, long long answer = -1);
    // The same for a fault that may rightly not fire (the flow may not reach
    // the call); a test uses it only where it cannot know.
    void FailIfReached(const CallName& name, int nth = 0, long long answer = -1);
    // Disarms every fault; one armed with Fail that never fired is still
    // reported by UnfiredFaults.
    void ClearFaults();
    // The armed faults (Fail) that have not fired, as "name (occurrence n)",
    // leaving out those whose ids are in `ignoring`.
    std::vector<std::string> UnfiredFaults(const std::vector<uint64_t>& ignoring = {}) const;

    std::vector<CallRecord> Calls() const;
    std::vector<CallRecord> CallsTo(const CallName& name) const;
    size_t Count(const CallName& name) const;
    // Every call name recorded since the last Reset with its number of calls,
    // in name order; complete even when the log dropped records.
    std::vector<std::pair<CallName, size_t>> CallCounts() const;

    // Bounds the call log and the captured log lines (0: keep nothing, only
    // count). A long run (a demo, a benchmark, a sweep) keeps memory flat.
    void SetLogLimit(size_t limit);
    // Records and log lines dropped by the limit since the last Reset.
    size_t DroppedRecords() const;

    void Log(const LogLine& line);
    void Log(std::string_view kind, int level, std::string_view tag, std::string_view text);
    std::vector<LogLine> Logs() const;
    // True when a captured line's text contains `fragment`.
    bool HasLog(const std::string& fragment) const;

    // Echo every recorded call (and, with logs, every log line) as it happens.
    void SetEcho(std::ostream* out, bool logs = false);
    // Writes every log line, as it is captured, to `out` (WriteLogLine); null
    // stops it. A program keeps its debug log in a file so.
    void SetLogStream(std::ostream* out);

    void RegisterReset(std::function<void()> hook);
    // A section and its loader; without a format the loader may read any key.
    void RegisterSection(const std::string& section, SectionLoader loader);
    void RegisterSection(const std::string& section, SectionFormat format, SectionLoader loader);
    // A module's reset hook and scenario sections at once, from the constructor
    // of its one instance (never destroyed, so that the hooks stay valid).
    void RegisterModule(std::function<void()> reset, const std::vector<ScenarioSection>& sections);
    // Every section registered with its format, by name: what a scenario may
    // hold (a test's own sections, which have none, left out).
    std::map<std::string, SectionFormat> Formats() const;

    // Loads a scenario file: "[section]" headers each followed by "key = value"
    // lines; a line whose first non-blank character is '#' is a comment, and a
    // '#' anywhere else is part of the line. A section may repeat; each occurrence goes to
    // the section's loader, a key at most once in each; a loader refuses a
    // record that an earlier section of the same file gave (Section::Once). Answers an empty text,
    // or what was wrong: one line per error, each naming the file (`origin` for
    // a text), the line and the key. A line that is no header and no
    // "key = value" inside a section, a repeated key, or an unknown section
    // loads nothing; a bad value or an unknown key is found as the sections
    // load, and what the other sections loaded stays: a caller does not run on
    // a scenario that failed. A path that names no regular file, or one larger
    // than c_maxScenarioBytes, is refused before it is read.
    static constexpr size_t c_maxScenarioBytes = 4u << 20;
    // The errors one load reports at most; a line then says how many more.
    static constexpr size_t c_maxScenarioErrors = 50;
    std::string LoadScenario(const std::string& path);
    std::string LoadScenarioText(const std::string& text, const std::string& origin = "scenario");
    // The same errors one by one, for a caller that shows them: the file's
    // name, whole in each, may hold a line break. `mode`, when given, takes
    // the mode of the file read (0 when none was).
    std::vector<std::string> LoadScenarioErrors(const std::string& path, mode_t* mode = nullptr);

    // A forked child runs on a copy of the armed faults. The child names those
    // of its faults that fired; the parent marks the same faults fired, so a
    // fault armed in the parent for the child counts as fired.
    std::vector<uint64_t> FiredFaultIds() const;
    void MarkFaultsFired(const std::vector<uint64_t>& ids);
    // The ids of the faults armed now, for a child to tell its own from those
    // it inherited.
    std::vector<uint64_t> ArmedFaultIds() const;

private:
    Simulation() = default;
    // A load's errors, as many as are told.
    std::vector<std::string> LoadText(const std::string& text, const std::string& origin);
    struct Fault {
        uint64_t id;
        std::string name;
        int nth;
        long long answer;
        bool mustFire;
        int fired;
    };
    struct Counted {
        CallName name;
        size_t count;
    };
    void Arm(const std::string& name, int nth, long long answer, bool mustFire);
    std::vector<CallRecord> RecordsOf(const std::string& name) const;
    size_t CountOf(const std::string& name) const;
    static std::string Describe(const Fault& fault);
    // A bounded log, oldest first: at its limit the oldest entry is filled
    // again in place, so a long run neither allocates nor moves per record.
    template <typename Entry>
    class Ring {
    public:
        size_t size() const { return m_items.size(); }
        void clear()
        {
            m_items.clear();
            m_start = 0;
        }
        // The entry to fill: a new one below the limit, else the oldest.
        Entry& Next(size_t limit, size_t& dropped)
        {
            if (m_items.size() < limit) {
                InOrder();
                return m_items.emplace_back();
            }
            Entry& oldest = m_items[m_start];
            m_start = (m_start + 1) % m_items.size();
            ++dropped;
            return oldest;
        }
        void Trim(size_t limit, size_t& dropped)
        {
            InOrder();
            if (m_items.size() > limit) {
                dropped += m_items.size() - limit;
                m_items.erase(m_items.begin(), m_items.begin() + static_cast<std::ptrdiff_t>(m_items.size() - limit));
            }
        }
        template <typename Visit>
        void ForEach(Visit visit) const
        {
            for (size_t i = 0; i < m_items.size(); ++i)
                visit(m_items[(m_start + i) % m_items.size()]);
        }

    private:
        void InOrder()
        {
            std::rotate(m_items.begin(), m_items.begin() + static_cast<std::ptrdiff_t>(m_start), m_items.end());
            m_start = 0;
        }
        std::vector<Entry> m_items;
        size_t m_start = 0;
    };
    // A kept log line: kind, tag and text side by side in one string, so that
    // keeping a line costs one copy into room a refilled entry already has.
    struct KeptLine {
        int level = 0;
        size_t kindLength = 0;
        size_t tagLength = 0;
        std::string parts;
        void Fill(std::string_view kind, int lineLevel, std::string_view tag, std::string_view text);
        std::string_view Text() const { return std::string_view(parts).substr(kindLength + tagLength); }
        LogLine ToLine() const;
    };
    // A kept call: its name and arguments side by side in one string, for the
    // same reason.
    struct KeptCall {
        std::string parts;
        std::vector<size_t> ends;  // where the name and each argument end
        template <typename Args>
        void Fill(const CallName& name, const Args& args);
        std::string_view Part(size_t i) const
        {
            const size_t start = i == 0 ? 0 : ends[i - 1];
            return std::string_view(parts).substr(start, ends[i] - start);
        }
        CallRecord ToRecord() const;
    };
    // Keeps what `fill` writes into an entry of `log`; nothing at a zero limit.
    template <typename Entry, typename Fill>
    void KeepFilled(Ring<Entry>& log, Fill fill);
    // Counts the call and answers whether a fault is armed for this occurrence.
    bool Occurs(const CallName& name, long long* answer);

    // Never taken twice by one thread: no member calls another while it holds it.
    mutable std::mutex m_mutex;
    Ring<KeptCall> m_calls;
    std::map<std::string, Counted, std::less<>> m_counts;
    std::vector<Fault> m_faults;
    std::vector<Fault> m_disarmed;
    uint64_t m_nextFaultId = 1;
    Ring<KeptLine> m_logs;
    size_t m_logLimit = c_defaultLogLimit;
    size_t m_dropped = 0;
    std::vector<std::function<void()>> m_resets;
    std::map<std::string, ScenarioSection> m_sections;
    std::ostream* m_echo = nullptr;
    bool m_echoLogs = false;
    std::ostream* m_logStream = nullptr;
};

// Shorthands used by the stand-ins.
inline bool Hit(const CallName& name, const std::vector<std::string>& args = {}, long long* answer = nullptr)
{
    return Simulation::Get().Call(name, args, answer);
}
// A braced list of arguments takes this one.
inline bool Hit(const CallName& name, std::initializer_list<std::string_view> args, long long* answer = nullptr)
{
    return Simulation::Get().Call(name, args, answer);
}
std::string Hex(unsigned long long value);
// A log line as the stand-ins write it out: "<kind> [<tag>] <text>" and a newline.
void WriteLogLine(std::ostream& out, std::string_view kind, std::string_view tag, std::string_view text);

// Numbers in scenario values, option texts and property texts: the whole text
// is one number, decimal or 0x-hexadecimal, with nothing around it and an
// optional sign ('-' or '+') only where [min, max] holds negative numbers.
// False, with `value` untouched, for anything else and for a number outside
// [min, max].
bool ParseNumber(const std::string& text, long long& value, long long min = LLONG_MIN, long long max = LLONG_MAX);
// The same for a 64-bit unsigned value; a negative number that a signed 64-bit
// value holds is taken in two's complement, as the servers store such ids.
bool ParseUnsigned(const std::string& text, unsigned long long& value);
// A count: a whole number from 0 to `max`, decimal or 0x-hexadecimal, with no
// sign at all ("-0" and "+5" are refused) and nothing around it.
bool ParseCount(const std::string& text, unsigned long long& value, unsigned long long max = ULLONG_MAX);
// A yes or no: "1/0", "true/false", "y/n", "yes/no" in any case.
bool ParseBool(const std::string& text, bool& value);

}  // namespace sim
