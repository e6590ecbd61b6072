#pragma once

#include <climits>
#include <cstdint>
#include <functional>
#include <initializer_list>
#include <map>
#include <string>
#include <utility>
#include <vector>

// One "[name]" block of a scenario file and its loader's reads of it.
//
// Every key keeps its value and line. A read that finds a text that is not
// what the key holds (not a number, outside the field's range, not one of the
// words the key knows) records an error naming the file, line, section and
// key, and answers the fallback. A key that no read asked for is an unknown
// key: once the loader is done, the scenario reports it the same way.
//
// A section that holds a secret (a password in the clear, the key passwords
// are enciphered with) quotes no value in its errors, and no key that it does
// not take for a name: a line mistyped there ("password: x=") may be all
// secret, so such an error names the line and says "this line's key".
namespace sim {

// The keys a section's loader reads: its own table, which the format's
// README describes key by key. A section of names of the scenario's own
// choosing (registry values, server parameters) has no such list.
struct SectionFormat {
    SectionFormat() = default;
    SectionFormat(std::initializer_list<const char*> names) : keys(names.begin(), names.end()) {}
    explicit SectionFormat(std::vector<std::string> names) : keys(std::move(names)) {}
    static SectionFormat OwnNames()
    {
        SectionFormat format;
        format.ownNames = true;
        return format;
    }
    // The same format, of a section that holds a secret; `named` tells the
    // keys an error may quote, by default those of `keys`.
    SectionFormat HoldingSecret(std::function<bool(const std::string& key)> named = nullptr) const
    {
        SectionFormat format = *this;
        format.holdsSecret = true;
        format.named = std::move(named);
        return format;
    }
    std::vector<std::string> keys;
    bool ownNames = false;
    bool holdsSecret = false;
    std::function<bool(const std::string& key)> named;
};

class Section {
public:
    Section(std::string origin, std::string name, int line);

    const std::string& Name() const { return m_name; }
    int Line() const { return m_line; }

    // The parser's side. False when the key is already in the section.
    bool Add(const std::string& key, const std::string& value, int line);
    // The error of `key` given again on `line`.
    std::string GivenTwice(const std::string& key, int line) const;
    // The line of a key; 0 when it is not there.
    int LineOf(const std::string& key) const;

    // Whether the key is there (it counts as asked for).
    bool Has(const std::string& key) const;
    // The key's text; `fallback` when it is not there.
    std::string Text(const std::string& key, const std::string& fallback = std::string()) const;
    // A whole number in [min, max], decimal or 0x-hexadecimal.
    long long Number(const std::string& key, long long min, long long max, long long fallback = 0) const;
    // A whole number in [0, max].
    unsigned long long Unsigned(const std::string& key, unsigned long long max = ULLONG_MAX,
                                unsigned long long fallback = 0) const;
    // Numbers of the common field sizes.
    int32_t Int32(const std::string& key, int32_t fallback = 0) const
    {
        return static_cast<int32_t>(Number(key, INT32_MIN, INT32_MAX, fallback));
    }
    int64_t Int64(const std::string& key, int64_t fallback = 0) const
    {
        return Number(key, LLONG_MIN, LLONG_MAX, fallback);
    }
    // An id or time that a signed 64-bit field holds: never negative.
    int64_t Id(const std::string& key, int64_t fallback = 0) const { return Number(key, 0, LLONG_MAX, fallback); }
    // A yes or no: "1/0", "true/false", "y/n", "yes/no" in any case.
    bool Flag(const std::string& key, bool fallback) const;
    // One of `words`, exactly.
    std::string Word(const std::string& key, std::initializer_list<const char*> words, const char* fallback) const;
    // Every key with its value in key order, all counted as asked for: for
    // sections whose keys are names of the loader's own choosing, which the
    // loader checks with Refuse.
    void ForEach(const std::function<void(const std::string& key, const std::string& value)>& visit) const;

    // True when every key is there; records an error for each one that is not.
    bool Require(std::initializer_list<const char*> keys) const;
    // True when the required keys are there and no read so far failed: what a
    // loader asks, after its reads, before it loads the section.
    bool Complete(std::initializer_list<const char*> required = {}) const { return Require(required) && !Failed(); }
    // Records an error about the key's value, in the loader's own words.
    void Refuse(const std::string& key, const std::string& what) const;
    // Records an error about the whole section.
    void RefuseSection(const std::string& what) const;
    // False, with an error on `key`'s line, when an earlier section of this
    // name in the same file gave the record `identity` (described as
    // `shown`): a repeated record would silently win over the first. An
    // empty `key` names the section: one that holds a single record.
    bool Once(const std::string& key, const std::string& identity, const std::string& shown) const;
    // The records given so far in the file being loaded, by section name and
    // identity, with their lines; the loader of the file keeps it.
    typedef std::map<std::string, int> Given;
    void SetGiven(Given* given) { m_given = given; }
    // The loader's table of keys: a read of a key outside it is the loader's
    // fault, recorded as an error, so that the table cannot fall behind.
    void SetFormat(const SectionFormat* format) { m_format = format; }

    // The errors recorded so far; with `unknownKeys`, then one per key that no
    // read asked for.
    std::vector<std::string> Errors(bool unknownKeys) const;
    bool Failed() const { return !m_errors.empty(); }

    // "<origin>:<line>: " for error texts.
    static std::string Where(const std::string& origin, int line);

private:
    struct Entry {
        std::string value;
        int line = 0;
        mutable bool asked = false;
    };
    const Entry* Find(const std::string& key) const;
    // "<key>: ", or what stands for a key that a section holding a secret
    // does not quote.
    std::string KeyText(const std::string& key) const;
    bool Documented(const std::string& key) const;
    void BadValue(const std::string& key, const Entry& entry, const std::string& expected) const;

    std::string m_origin;
    std::string m_name;
    int m_line;
    std::map<std::string, Entry> m_entries;
    mutable std::vector<std::string> m_errors;
    Given* m_given = nullptr;
    const SectionFormat* m_format = nullptr;
};

}  // namespace sim
