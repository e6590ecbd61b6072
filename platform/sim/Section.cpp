/*
 * Holds the keys of one named section, each with its value and line in its origin, and judges them
 * for a loader. Add stores the entries, and the typed readers look keys up through Find, which
 * marks each entry it finds as asked. Bad values, refusals and repeats are appended to the
 * section's error list, even from const methods. Errors returns that list and, on request, one
 * more error for each entry never asked, so it has to run after the loader has done all its reads.
 */
#include "sim/Section.h"

#include <algorithm>
#include <utility>

#include "sim/Simulation.h"

namespace sim {

Section::Section(std::string origin, std::string name, int line)
    : m_origin(std::move(origin)), m_name(std::move(name)), m_line(line)
{}

std::string Section::Where(const std::string& origin, int line) { return origin + ":" + std::to_string(line) + ": "; }

bool Section::Add(const std::string& key, const std::string& value, int line)
{
    // Keeps the first value and line when a key comes again and returns false, so the caller can
    // report the repeat through GivenTwice.
    return m_entries.emplace(key, Entry{value, line}).second;
}

std::string Section::GivenTwice(const std::string& key, int line) const
{
    // The first line comes from LineOf, which holds the line kept by Add.
    return Where(m_origin, line) + "[" + m_name + "] " + KeyText(key) + "given twice (first at " + m_origin + ":" +
           std::to_string(LineOf(key)) + ")";
}

bool Section::Documented(const std::string& key) const
{
    // False whenever no key table is set.
    return m_format && std::find(m_format->keys.begin(), m_format->keys.end(), key) != m_format->keys.end();
}

std::string Section::KeyText(const std::string& key) const
{
    if (!m_format || !m_format->holdsSecret)
        return key + ": ";
    // Under a table marked as holding a secret, a key is shown only when named() accepts it (or,
    // without named, when the table documents it); any other key is shown as "this line's key: ".
    const bool named = m_format->named ? m_format->named(key) : Documented(key);
    return named ? key + ": " : "this line's key: ";
}

int Section::LineOf(const std::string& key) const
{
    const auto it = m_entries.find(key);
    return it == m_entries.end() ? 0 : it->second.line;
}

const Section::Entry* Section::Find(const std::string& key) const
{
    // Records the read of an undocumented key as a section error, but still looks the key up and
    // can return it.
    if (m_format && !m_format->ownNames && !Documented(key))
        RefuseSection("the loader reads " + key + ", which its table of keys does not hold");
    const auto it = m_entries.find(key);
    if (it == m_entries.end())
        return nullptr;
    // Marking the entry as asked keeps Errors from reporting it as an unknown key.
    it->second.asked = true;
    return &it->second;
}

void Section::BadValue(const std::string& key, const Entry& entry, const std::string& expected) const
{
    const bool secret = m_format && m_format->holdsSecret;
    // Under a secret-holding table the message says "the value" rather than quoting the text.
    m_errors.push_back(Where(m_origin, entry.line) + "[" + m_name + "] " + KeyText(key) +
                       (secret ? std::string("the value") : "\"" + entry.value + "\"") + " is not " + expected);
}

bool Section::Has(const std::string& key) const { return Find(key) != nullptr; }

std::string Section::Text(const std::string& key, const std::string& fallback) const
{
    const Entry* entry = Find(key);
    return entry ? entry->value : fallback;
}

long long Section::Number(const std::string& key, long long min, long long max, long long fallback) const
{
    const Entry* entry = Find(key);
    if (!entry)
        return fallback;
    long long value = 0;
    // Any parse failure is reported and gives the fallback, so a bad value never reaches the
    // caller.
    if (!ParseNumber(entry->value, value, min, max)) {
        BadValue(key, *entry, "a whole number from " + std::to_string(min) + " to " + std::to_string(max));
        return fallback;
    }
    return value;
}

unsigned long long Section::Unsigned(const std::string& key, unsigned long long max, unsigned long long fallback) const
{
    const Entry* entry = Find(key);
    if (!entry)
        return fallback;
    unsigned long long value = 0;
    if (!ParseCount(entry->value, value, max)) {
        BadValue(key, *entry, "a whole number from 0 to " + std::to_string(max));
        return fallback;
    }
    return value;
}

bool Section::Flag(const std::string& key, bool fallback) const
{
    const Entry* entry = Find(key);
    if (!entry)
        return fallback;
    bool value = fallback;
    if (!ParseBool(entry->value, value)) {
        BadValue(key, *entry, "a flag (1, 0, true, false, y, n, yes, no)");
        return fallback;
    }
    return value;
}

std::string Section::Word(const std::string& key, std::initializer_list<const char*> words, const char* fallback) const
{
    const Entry* entry = Find(key);
    if (!entry)
        return fallback;
    std::string known;
    for (const char* word : words) {
        if (entry->value == word)
            return entry->value;
        // The exact text of each accepted word, compared case-sensitively; the list is used only
        // after no word matched, for example {"a","b"} gives "one of a, b".
        known += (known.empty() ? "" : ", ") + std::string(word);
    }
    BadValue(key, *entry, "one of " + known);
    return fallback;
}

void Section::ForEach(const std::function<void(const std::string& key, const std::string& value)>& visit) const
{
    for (const auto& entry : m_entries) {
        // Visiting counts as asking, so a section read through ForEach reports no unknown keys.
        entry.second.asked = true;
        visit(entry.first, entry.second.value);
    }
}

bool Section::Require(std::initializer_list<const char*> keys) const
{
    bool all = true;
    for (const char* key : keys) {
        // Checks m_entries directly, so a key that is only required stays unasked; every missing
        // key gets its own error.
        if (!m_entries.count(key)) {
            RefuseSection(std::string("has no ") + key);
            all = false;
        }
    }
    return all;
}

void Section::Refuse(const std::string& key, const std::string& what) const
{
    const auto it = m_entries.find(key);
    // An absent key is blamed on the section's own line.
    const int line = it == m_entries.end() ? m_line : it->second.line;
    m_errors.push_back(Where(m_origin, line) + "[" + m_name + "] " + KeyText(key) + what);
}

void Section::RefuseSection(const std::string& what) const
{
    m_errors.push_back(Where(m_origin, m_line) + "[" + m_name + "] " + what);
}

bool Section::Once(const std::string& key, const std::string& identity, const std::string& shown) const
{
    // Without a shared record, repetition is not checked.
    if (!m_given)
        return true;
    // The NUL separator keeps name "ab" with identity "c" apart from name "a" with identity "bc".
    const std::string record = m_name + '\0' + identity;
    const auto found = m_given->find(record);
    if (found == m_given->end()) {
        (*m_given)[record] = LineOf(key) ? LineOf(key) : m_line;
        return true;
    }
    const std::string twice =
        shown + " is given twice (first at " + m_origin + ":" + std::to_string(found->second) + ")";
    if (key.empty())
        RefuseSection(twice);
    else
        Refuse(key, twice);
    // The section is refused whole: its other keys are no unknown ones.
    for (const auto& entry : m_entries)
        entry.second.asked = true;
    return false;
}

std::vector<std::string> Section::Errors(bool unknownKeys) const
{
    // A copy, so calling it again adds no duplicates.
    std::vector<std::string> errors = m_errors;
    if (!unknownKeys)
        return errors;
    for (const auto& entry : m_entries) {
        // A refused section's documented keys were judged with it: what was
        // wrong is told once, not again as keys nobody read.
        if (entry.second.asked || (Failed() && Documented(entry.first)))
            continue;
        errors.push_back(Where(m_origin, entry.second.line) + "[" + m_name + "] " + KeyText(entry.first) +
                         "unknown key");
    }
    return errors;
}

}  // namespace sim
