/*
 * Keeps a process-wide record of every reported call and captured log line, and answers each call
 * with any fault armed for it; it also loads scenario text into the section loaders that modules
 * register, and parses the numbers and flags scenario values hold. Simulation::Get makes one
 * instance, and all of its state sits behind m_mutex. Each Call fills an entry of a bounded ring,
 * bumps the name's count and checks the armed faults in arming order. Reset clears records, counts
 * and faults, then runs the registered reset hooks. A scenario load runs in two passes: the whole
 * text is parsed first, and the loaders run only if that found no error.
 */
#include "sim/Simulation.h"

#include <algorithm>
#include <cctype>
#include <cerrno>
#include <charconv>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <sstream>

#include <fcntl.h>
#include <pthread.h>
#include <sys/stat.h>
#include <unistd.h>

namespace sim {

// Arguments are joined with ", " inside the parentheses: name "open" with args {"a", "1"} gives
// "open(a, 1)", and with no args "open()".
std::string CallRecord::ToString() const
{
    std::string out = name + "(";
    for (size_t i = 0; i < args.size(); ++i) {
        if (i)
            out += ", ";
        out += args[i];
    }
    return out + ")";
}

std::string Hex(unsigned long long value)
{
    // Two characters for "0x" and 16 for the digits, enough for any 64-bit value.
    char buf[2 + 16] = {'0', 'x'};
    // to_chars writes lowercase digits with no leading zeros, so 255 gives "0xff" and 0 gives
    // "0x0".
    const char* end = std::to_chars(buf + 2, buf + sizeof buf, value, 16).ptr;
    return std::string(buf, static_cast<size_t>(end - buf));
}

namespace {

// strto* skip leading blanks; a number here is the whole text or nothing.
bool StartsLikeANumber(const std::string& text)
{
    // Empty text and a leading blank are refused here; trailing text is refused by the end check
    // after parsing.
    return !text.empty() && !std::isspace(static_cast<unsigned char>(text[0]));
}

bool HasSign(const std::string& text) { return !text.empty() && (text[0] == '-' || text[0] == '+'); }

// Decimal, or hexadecimal after "0x": a leading zero is no octal marker, so
// "010" in a scenario means ten.
int BaseOf(const std::string& text)
{
    // The hex prefix is looked for after any sign, so "-0x10" is read in base 16; compare at the
    // position just past a lone "-" is allowed and finds no match.
    const size_t digits = HasSign(text) ? 1 : 0;
    return text.compare(digits, 2, "0x") == 0 || text.compare(digits, 2, "0X") == 0 ? 16 : 10;
}

}  // namespace

// Example with the default range: "0x1F" gives 31 and "010" gives 10; with min = 0, "+5" is
// refused before strtoll runs.
bool ParseNumber(const std::string& text, long long& value, long long min, long long max)
{
    // A sign only where the range holds negative numbers: "+5" and "-0" are
    // no count.
    if (!StartsLikeANumber(text) || (min >= 0 && HasSign(text)))
        return false;
    char* end = nullptr;
    // strtoll sets errno only on failure, so it is cleared first; an overflow then shows as ERANGE
    // and is refused rather than clamped.
    errno = 0;
    const long long parsed = std::strtoll(text.c_str(), &end, BaseOf(text));
    // strtoll stops at a zero byte: the end must be the text's own end.
    if (errno != 0 || end == text.c_str() || end != text.c_str() + text.size() || parsed < min || parsed > max)
        return false;
    // `value` is written only on success and stays untouched on every failure.
    value = parsed;
    return true;
}

bool ParseUnsigned(const std::string& text, unsigned long long& value)
{
    if (!StartsLikeANumber(text))
        return false;
    // A negative text goes through the signed parse: "-1" gives 18446744073709551615, and
    // "-9223372036854775809" fails ParseNumber's range check.
    if (text[0] == '-') {
        // strtoull would negate any magnitude up to 2^64; only signed 64-bit values count.
        long long asSigned = 0;
        if (!ParseNumber(text, asSigned))
            return false;
        value = static_cast<unsigned long long>(asSigned);
        return true;
    }
    char* end = nullptr;
    errno = 0;
    // A positive text, "+5" included, goes to strtoull; a value above ULLONG_MAX sets ERANGE.
    const unsigned long long parsed = std::strtoull(text.c_str(), &end, BaseOf(text));
    if (errno != 0 || end == text.c_str() || end != text.c_str() + text.size())
        return false;
    value = parsed;
    return true;
}

bool ParseCount(const std::string& text, unsigned long long& value, unsigned long long max)
{
    unsigned long long parsed = 0;
    // The sign is checked before ParseUnsigned, which would take "+5" and "-0"; then the limit:
    // "0x20" with max 16 is 32 and is refused.
    if (HasSign(text) || !ParseUnsigned(text, parsed) || parsed > max)
        return false;
    value = parsed;
    return true;
}

bool ParseBool(const std::string& text, bool& value)
{
    std::string t = text;
    // The match ignores case on a lowered copy: "YES" gives true; "", "2" and "on" fail and leave
    // `value` untouched.
    std::transform(t.begin(), t.end(), t.begin(), [](unsigned char c) { return std::tolower(c); });
    if (t == "1" || t == "true" || t == "y" || t == "yes") {
        value = true;
        return true;
    }
    if (t == "0" || t == "false" || t == "n" || t == "no") {
        value = false;
        return true;
    }
    return false;
}

Simulation& Simulation::Get()
{
    // A function-local static is made once, even when threads race to the first call.
    static Simulation* instance = [] {
        Simulation* made = new Simulation();  // never destroyed: stand-ins may record during exit
        // A child forked while another thread records would never get the
        // lock: the fork waits for it, and parent and child each let it go.
        ::pthread_atfork([] { Get().m_mutex.lock(); }, [] { Get().m_mutex.unlock(); }, [] { Get().m_mutex.unlock(); });
        return made;
    }();
    return *instance;
}

namespace {

// Made while the library loads, before any thread can fork: a child forked
// while another thread is still making it would wait for it forever.
[[maybe_unused]] const bool g_madeAtLoad = (Simulation::Get(), true);

}  // namespace

void Simulation::Reset()
{
    // The hooks are copied under the lock and run after it is released, so a hook may call members
    // that take the mutex, which is not recursive. m_nextFaultId is not reset, so fault ids stay
    // unique across Resets.
    std::vector<std::function<void()>> hooks;
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        m_calls.clear();
        m_counts.clear();
        m_faults.clear();
        m_disarmed.clear();
        m_logs.clear();
        m_dropped = 0;
        hooks = m_resets;
    }
    for (auto& hook : hooks)
        hook();
}

template <typename Entry, typename Fill>
void Simulation::KeepFilled(Ring<Entry>& log, Fill fill)
{
    // Ring::Next cannot serve a zero limit: with no entries it would index an empty vector and
    // take a remainder by zero. Each record is only counted here.
    if (m_logLimit == 0) {
        ++m_dropped;
        return;
    }
    // With limit 2, a third record refills the oldest entry and m_dropped becomes 1.
    fill(log.Next(m_logLimit, m_dropped));
}

namespace {

// Copies one part of a kept record into its place.
void Put(char*& out, std::string_view part)
{
    // memcpy is skipped for an empty part, whose data() may be null; a null pointer to memcpy is
    // undefined even for a size of zero.
    if (!part.empty())
        std::memcpy(out, part.data(), part.size());
    out += part.size();
}

}  // namespace

// `ends` holds running end offsets: name "f" with args "ab" and "c" gives parts "fabc" and ends
// {1, 3, 4}. Resizing reuses the capacity of a refilled entry.
template <typename Args>
void Simulation::KeptCall::Fill(const CallName& name, const Args& args)
{
    const std::string_view nameText(name.c_str());
    ends.resize(1 + args.size());
    size_t length = nameText.size();
    ends[0] = length;
    size_t i = 1;
    for (const std::string_view arg : args)
        ends[i++] = length += arg.size();
    parts.resize(length);
    char* out = &parts[0];
    Put(out, nameText);
    for (const std::string_view arg : args)
        Put(out, arg);
}

CallRecord Simulation::KeptCall::ToRecord() const
{
    CallRecord record;
    // With ends {1, 3, 4}, Part(1) is parts[1, 3) and Part(2) is parts[3, 4).
    record.name = Part(0);
    record.args.reserve(ends.size() - 1);
    for (size_t i = 1; i < ends.size(); ++i)
        record.args.emplace_back(Part(i));
    return record;
}

bool Simulation::Call(const CallName& name, const std::vector<std::string>& args, long long* answer)
{
    std::lock_guard<std::mutex> lock(m_mutex);
    // The call is kept before the faults are checked, so a call that fails still appears in the
    // log.
    KeepFilled(m_calls, [&](KeptCall& record) { record.Fill(name, args); });
    if (m_echo)
        *m_echo << "  > " << CallRecord{name.str(), args}.ToString() << std::endl;
    // Occurs runs under the same lock, so the count and fault check for one call cannot interleave
    // with another thread's.
    return Occurs(name, answer);
}

bool Simulation::Call(const CallName& name, std::initializer_list<std::string_view> args, long long* answer)
{
    std::lock_guard<std::mutex> lock(m_mutex);
    // The views go straight into the kept entry; only the echo path builds strings from them.
    KeepFilled(m_calls, [&](KeptCall& record) { record.Fill(name, args); });
    if (m_echo) {
        CallRecord echoed{name.str(), {}};
        for (const std::string_view arg : args)
            echoed.args.emplace_back(arg);
        *m_echo << "  > " << echoed.ToString() << std::endl;
    }
    return Occurs(name, answer);
}

bool Simulation::Occurs(const CallName& name, long long* answer)
{
    // Compared as a view: the name's length is taken once, not per node.
    auto counted = m_counts.find(std::string_view(name.c_str()));
    if (counted == m_counts.end())
        counted = m_counts.emplace(name.str(), Counted{name, 0}).first;
    // Counts start from 1 after each Reset, which clears m_counts.
    const size_t occurrence = ++counted->second.count;
    // Faults are checked in arming order and the first match answers: an every-occurrence fault
    // armed before Fail(name, 2) keeps that one from ever firing.
    for (auto& fault : m_faults) {
        if (fault.name == name && (fault.nth == 0 || static_cast<size_t>(fault.nth) == occurrence)) {
            ++fault.fired;
            if (answer)
                *answer = fault.answer;
            return true;
        }
    }
    return false;
}

void Simulation::Arm(const std::string& name, int nth, long long answer, bool mustFire)
{
    std::lock_guard<std::mutex> lock(m_mutex);
    // The fault's fired count starts at 0.
    m_faults.push_back({m_nextFaultId++, name, nth, answer, mustFire, 0});
}

void Simulation::Fail(const CallName& name, int nth, long long answer) { Arm(name.str(), nth, answer, true); }

void Simulation::FailIfReached(const CallName& name, int nth, long long answer) { Arm(name.str(), nth, answer, false); }

std::string Simulation::Describe(const Fault& fault)
{
    // nth 0 gives "open (every occurrence)" and nth 3 gives "open (occurrence 3)".
    return fault.name + (fault.nth == 0 ? " (every occurrence)" : " (occurrence " + std::to_string(fault.nth) + ")");
}

void Simulation::ClearFaults()
{
    std::lock_guard<std::mutex> lock(m_mutex);
    // Disarmed faults are kept, so UnfiredFaults and FiredFaultIds still see them; only Reset
    // forgets them.
    m_disarmed.insert(m_disarmed.end(), m_faults.begin(), m_faults.end());
    m_faults.clear();
}

std::vector<std::string> Simulation::UnfiredFaults(const std::vector<uint64_t>& ignoring) const
{
    std::lock_guard<std::mutex> lock(m_mutex);
    std::vector<std::string> out;
    // Only faults armed through Fail (mustFire) count, whether armed now or disarmed.
    for (const auto* faults : {&m_disarmed, &m_faults})
        for (const auto& fault : *faults)
            if (fault.mustFire && fault.fired == 0 &&
                std::find(ignoring.begin(), ignoring.end(), fault.id) == ignoring.end())
                out.push_back(Describe(fault));
    return out;
}

std::vector<uint64_t> Simulation::FiredFaultIds() const
{
    std::lock_guard<std::mutex> lock(m_mutex);
    std::vector<uint64_t> ids;
    // Includes disarmed faults, unlike ArmedFaultIds, which lists only those armed now.
    for (const auto* faults : {&m_disarmed, &m_faults})
        for (const auto& fault : *faults)
            if (fault.fired > 0)
                ids.push_back(fault.id);
    return ids;
}

std::vector<uint64_t> Simulation::ArmedFaultIds() const
{
    std::lock_guard<std::mutex> lock(m_mutex);
    std::vector<uint64_t> ids;
    for (const auto& fault : m_faults)
        ids.push_back(fault.id);
    return ids;
}

void Simulation::MarkFaultsFired(const std::vector<uint64_t>& ids)
{
    std::lock_guard<std::mutex> lock(m_mutex);
    // Each fault whose id is listed gains one firing, however often the id repeats; ids that match
    // no fault are ignored.
    for (auto* faults : {&m_disarmed, &m_faults})
        for (auto& fault : *faults)
            if (std::find(ids.begin(), ids.end(), fault.id) != ids.end())
                ++fault.fired;
}

std::vector<CallRecord> Simulation::Calls() const
{
    std::lock_guard<std::mutex> lock(m_mutex);
    std::vector<CallRecord> out;
    out.reserve(m_calls.size());
    // ForEach starts at m_start, so records come oldest first. Each is copied out, so the result
    // does not change as the ring refills.
    m_calls.ForEach([&](const KeptCall& call) { out.push_back(call.ToRecord()); });
    return out;
}

std::vector<CallRecord> Simulation::RecordsOf(const std::string& name) const
{
    std::lock_guard<std::mutex> lock(m_mutex);
    std::vector<CallRecord> out;
    m_calls.ForEach([&](const KeptCall& call) {
        // Only kept records are scanned, so after drops this can return fewer than Count reports.
        if (call.Part(0) == name)
            out.push_back(call.ToRecord());
    });
    return out;
}

size_t Simulation::CountOf(const std::string& name) const
{
    std::lock_guard<std::mutex> lock(m_mutex);
    auto it = m_counts.find(name);
    // A name never called since the last Reset gives 0.
    return it == m_counts.end() ? 0 : it->second.count;
}

std::vector<CallRecord> Simulation::CallsTo(const CallName& name) const { return RecordsOf(name.str()); }

size_t Simulation::Count(const CallName& name) const { return CountOf(name.str()); }

std::vector<std::pair<CallName, size_t>> Simulation::CallCounts() const
{
    std::lock_guard<std::mutex> lock(m_mutex);
    std::vector<std::pair<CallName, size_t>> out;
    for (const auto& entry : m_counts)
        out.emplace_back(entry.second.name, entry.second.count);
    return out;
}

void Simulation::SetLogLimit(size_t limit)
{
    std::lock_guard<std::mutex> lock(m_mutex);
    m_logLimit = limit;
    // Trim drops the oldest entries beyond the limit and adds them to m_dropped: 10 kept with
    // limit 4 drops 6. Raising the limit drops nothing.
    m_calls.Trim(m_logLimit, m_dropped);
    m_logs.Trim(m_logLimit, m_dropped);
}

size_t Simulation::DroppedRecords() const
{
    std::lock_guard<std::mutex> lock(m_mutex);
    return m_dropped;
}

void Simulation::KeptLine::Fill(std::string_view kind, int lineLevel, std::string_view tag, std::string_view text)
{
    level = lineLevel;
    kindLength = kind.size();
    tagLength = tag.size();
    // Kind "Error", tag "io" and text "bad" give parts "Erroriobad", kindLength 5 and tagLength 2;
    // Text() starts at offset 7.
    parts.resize(kind.size() + tag.size() + text.size());
    char* out = &parts[0];
    Put(out, kind);
    Put(out, tag);
    Put(out, text);
}

LogLine Simulation::KeptLine::ToLine() const
{
    LogLine line;
    line.kind = parts.substr(0, kindLength);
    line.level = level;
    line.tag = parts.substr(kindLength, tagLength);
    line.text = Text();
    return line;
}

void WriteLogLine(std::ostream& out, std::string_view kind, std::string_view tag, std::string_view text)
{
    // Kind "Error", tag "io" and text "bad" give "Error [io] bad" and a newline. There is no
    // flush, unlike the echo, which uses endl.
    out << kind << " [" << tag << "] " << text << '\n';
}

void Simulation::Log(const LogLine& line) { Log(line.kind, line.level, line.tag, line.text); }

void Simulation::Log(std::string_view kind, int level, std::string_view tag, std::string_view text)
{
    std::lock_guard<std::mutex> lock(m_mutex);
    KeepFilled(m_logs, [&](KeptLine& kept) { kept.Fill(kind, level, tag, text); });
    if (m_echo && m_echoLogs)
        *m_echo << "    " << tag << ": " << text << std::endl;
    // The write happens under the lock, so lines from different threads never interleave in the
    // stream.
    if (m_logStream)
        WriteLogLine(*m_logStream, kind, tag, text);
}

std::vector<LogLine> Simulation::Logs() const
{
    std::lock_guard<std::mutex> lock(m_mutex);
    std::vector<LogLine> out;
    out.reserve(m_logs.size());
    m_logs.ForEach([&](const KeptLine& line) { out.push_back(line.ToLine()); });
    return out;
}

bool Simulation::HasLog(const std::string& fragment) const
{
    std::lock_guard<std::mutex> lock(m_mutex);
    bool found = false;
    // Only the text is searched, not kind or tag, and only kept lines; once a match is found, the
    // rest are visited without a search.
    m_logs.ForEach([&](const KeptLine& line) { found = found || line.Text().find(fragment) != std::string::npos; });
    return found;
}

void Simulation::SetEcho(std::ostream* out, bool logs)
{
    std::lock_guard<std::mutex> lock(m_mutex);
    // Only the pointer is kept; the caller keeps the stream alive until it sets another pointer or
    // null.
    m_echo = out;
    m_echoLogs = logs;
}

void Simulation::SetLogStream(std::ostream* out)
{
    std::lock_guard<std::mutex> lock(m_mutex);
    m_logStream = out;
}

void Simulation::RegisterReset(std::function<void()> hook)
{
    std::lock_guard<std::mutex> lock(m_mutex);
    // Reset runs these hooks but never removes them.
    m_resets.push_back(std::move(hook));
}

void Simulation::RegisterSection(const std::string& section, SectionLoader loader)
{
    std::lock_guard<std::mutex> lock(m_mutex);
    // listed is false, so Formats leaves this section out; registering a name again replaces it.
    m_sections[section] = ScenarioSection{section, SectionFormat::OwnNames(), std::move(loader), false};
}

void Simulation::RegisterSection(const std::string& section, SectionFormat format, SectionLoader loader)
{
    std::lock_guard<std::mutex> lock(m_mutex);
    m_sections[section] = ScenarioSection{section, std::move(format), std::move(loader)};
}

void Simulation::RegisterModule(std::function<void()> reset, const std::vector<ScenarioSection>& sections)
{
    std::lock_guard<std::mutex> lock(m_mutex);
    m_resets.push_back(std::move(reset));
    // A section named twice replaces the earlier loader.
    for (const auto& section : sections)
        m_sections[section.name] = section;
}

std::map<std::string, SectionFormat> Simulation::Formats() const
{
    std::lock_guard<std::mutex> lock(m_mutex);
    std::map<std::string, SectionFormat> formats;
    for (const auto& section : m_sections)
        if (section.second.listed)
            formats[section.first] = section.second.format;
    return formats;
}

namespace {

// The first non-blank character of a comment line.
const char c_commentMark = '#';

std::string Trimmed(const std::string& text)
{
    // CR is among the blanks, so a CRLF line loses its CR; getline splits on LF alone.
    const char* blanks = " \t\r\n";
    const auto first = text.find_first_not_of(blanks);
    if (first == std::string::npos)
        return "";
    const auto last = text.find_last_not_of(blanks);
    return text.substr(first, last - first + 1);
}

// The errors of a load that are told, at most c_maxScenarioErrors of them
// and then how many more there are.
std::vector<std::string> Told(std::vector<std::string> errors)
{
    // With 53 errors, the first 50 are kept and "(3 more errors)" is added, 51 lines in all.
    if (errors.size() > Simulation::c_maxScenarioErrors) {
        const size_t more = errors.size() - Simulation::c_maxScenarioErrors;
        errors.resize(Simulation::c_maxScenarioErrors);
        errors.push_back("(" + std::to_string(more) + " more errors)");
    }
    return errors;
}

// The errors of a load as one text, one a line.
std::string Joined(const std::vector<std::string>& errors)
{
    std::string text;
    for (size_t i = 0; i < errors.size(); ++i)
        text += (i ? "\n" : "") + errors[i];
    return text;
}

}  // namespace

std::string Simulation::LoadScenarioText(const std::string& text, const std::string& origin)
{
    return Joined(LoadText(text, origin));
}

std::vector<std::string> Simulation::LoadText(const std::string& text, const std::string& origin)
{
    std::map<std::string, ScenarioSection> loaders;
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        // The loaders run without the lock on this copy; it lives until the end, because every
        // Section points at a format inside it.
        loaders = m_sections;
    }
    // What an editor writes and nobody sees is named, not read as a line's
    // text ("expected key = value") or as one long comment ("no job").
    const std::string byteOrderMark = "\xEF\xBB\xBF";
    if (text.compare(0, byteOrderMark.size(), byteOrderMark) == 0)
        return Told({Section::Where(origin, 1) + "the file starts with a UTF-8 byte-order mark (the bytes EF BB BF, " +
                     "which most editors do not show): save it without one"});
    const size_t cr = text.find('\r');
    // Refused only when there is no LF at all and something other than blanks follows the first
    // CR: "a\rb" is refused, while "a\r" loads as one line.
    if (text.find('\n') == std::string::npos && cr != std::string::npos &&
        text.find_first_not_of(" \t\r", cr) != std::string::npos)
        return Told({Section::Where(origin, 1) + "the lines end in CR alone, and a line ends at LF: save the file " +
                     "with LF (or CRLF) line ends"});
    std::istringstream in(text);
    std::string line;
    std::vector<Section> parsed;
    std::vector<std::string> errors;
    bool inUnknownSection = false;
    int lineNo = 0;
    while (std::getline(in, line)) {
        ++lineNo;
        line = Trimmed(line);
        // Only a whole line is a comment: a value may hold the mark.
        if (line.empty() || line.front() == c_commentMark)
            continue;
        const std::string where = Section::Where(origin, lineNo);
        if (line.front() == '[') {
            const size_t close = line.find(']');
            if (close == std::string::npos) {
                errors.push_back(where + "unterminated section header");
                // The lines up to the next header are skipped without errors of their own.
                inUnknownSection = true;
                continue;
            }
            // A comment is a whole line only: "[demojob] # x" holds more than the header.
            if (close + 1 != line.size()) {
                errors.push_back(where + "text after a section header");
                inUnknownSection = true;
                continue;
            }
            // Only the blanks around the name are dropped.
            const std::string name = Trimmed(line.substr(1, line.size() - 2));
            const auto loader = loaders.find(name);
            inUnknownSection = loader == loaders.end();
            if (inUnknownSection) {
                errors.push_back(where + "unknown section [" + name + "]");
            } else {
                parsed.emplace_back(origin, name, lineNo);
                parsed.back().SetFormat(&loader->second.format);
            }
            continue;
        }
        // The key ends at the first '=', so "a = b = c" gives key "a" and value "b = c"; the value
        // may be empty.
        const auto eq = line.find('=');
        const std::string key = eq == std::string::npos ? std::string() : Trimmed(line.substr(0, eq));
        if (key.empty() || (parsed.empty() && !inUnknownSection)) {
            errors.push_back(where + "expected key = value inside a section");
            continue;
        }
        // The unknown header has already been reported, so its keys are skipped quietly.
        if (inUnknownSection)
            continue;
        Section& section = parsed.back();
        // Add fails when this occurrence of the section already gave the key; a repeated section
        // starts with no keys.
        if (!section.Add(key, Trimmed(line.substr(eq + 1)), lineNo))
            errors.push_back(section.GivenTwice(key, lineNo));
    }
    // Any syntax error ends the load before any loader runs, so nothing is loaded.
    if (!errors.empty())
        return Told(errors);
    // One Given is shared by every section of the file, which lets Section::Once refuse a record
    // an earlier section gave.
    Section::Given given;
    for (Section& section : parsed) {
        section.SetGiven(&given);
        // Every section loads even after an earlier one reported errors, and what the earlier ones
        // loaded stays.
        loaders[section.Name()].load(section);
        const std::vector<std::string> found = section.Errors(true);
        errors.insert(errors.end(), found.begin(), found.end());
    }
    return Told(errors);
}

std::string Simulation::LoadScenario(const std::string& path) { return Joined(LoadScenarioErrors(path)); }

std::vector<std::string> Simulation::LoadScenarioErrors(const std::string& path, mode_t* mode)
{
    if (mode)
        *mode = 0;
    // Opened without waiting for a writer, so that a FIFO is refused, not waited on.
    const int fd = ::open(path.c_str(), O_RDONLY | O_NONBLOCK | O_NOCTTY | O_CLOEXEC);
    if (fd < 0)
        return {path + ": cannot open: " + std::strerror(errno)};
    struct stat st {};
    std::string problem;
    if (::fstat(fd, &st) != 0)
        problem = path + ": cannot read: " + std::strerror(errno);
    else if (!S_ISREG(st.st_mode))
        problem = path + ": not a regular file";
    else if (static_cast<unsigned long long>(st.st_size) > c_maxScenarioBytes)
        problem = path + ": larger than " + std::to_string(c_maxScenarioBytes) + " bytes";
    std::string text;
    char buffer[8192];
    // The size is checked again while reading, so a file that grows after fstat is still cut off
    // at the limit.
    while (problem.empty()) {
        const ssize_t got = ::read(fd, buffer, sizeof buffer);
        // A read that a signal interrupts is retried.
        if (got < 0 && errno == EINTR)
            continue;
        if (got < 0)
            problem = path + ": cannot read: " + std::strerror(errno);
        else if (got == 0)
            break;
        else if (text.size() + static_cast<size_t>(got) > c_maxScenarioBytes)
            problem = path + ": larger than " + std::to_string(c_maxScenarioBytes) + " bytes";
        else
            text.append(buffer, static_cast<size_t>(got));
    }
    ::close(fd);
    // The mode is set whenever the read succeeded, even if the scenario then reports errors.
    if (mode && problem.empty())
        *mode = st.st_mode;
    return problem.empty() ? LoadText(text, path) : std::vector<std::string>{problem};
}

}  // namespace sim
