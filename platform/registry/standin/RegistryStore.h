#pragma once

#include <cstdint>
#include <functional>
#include <map>
#include <string>

// The storage behind the registry: one file per section under the registry
// root, one "name=value" line per value, with '%', '=', CR, LF and NUL written
// as %XX so that any text survives. A section name's leading "~" is dropped.
//
// Root: the ORA_REGISTRY_ROOT setting (environment variable; an absolute
// path), else "Registry" under the install directory. The server view lives in
// ".server" below the root, another product instance's registry in
// ".instance/<name>".
//
// The root must be a real directory (not a link), owned by this user or the
// superuser and writable by its owner only, reached through folders only
// they could change; otherwise nothing is read from it or written to it, and
// the error is told naming the setting. The root is checked once and held
// open (RegistryRootHold): section files are opened relative to it, never
// through a link, so a folder swapped on the way later redirects nothing.
//
// Writes replace the section file atomically under an flock on the
// directory's lock file, so concurrent writers from several processes do not
// lose each other's values: an owner-only temporary file of an unguessable
// name, created exclusively without following links, synced, renamed over the
// section, and the directory synced. Writing the value already stored, or
// deleting one that is not there, writes nothing. A write that would make the
// section larger than a read accepts is refused.
//
// A process parses each version of a section file once and answers reads
// from that until another writer (here or in any process) replaces the file.
// Other platform stand-ins that keep configuration (platform information)
// share this store; it records nothing in the simulation.
// Which registry a value lives in.
struct RegistryView {
    const char* instance = nullptr;  // another product instance's registry; null: this one
    bool serverView = false;
};

class RegistryStore {
public:
    typedef RegistryView View;

    // The largest section file a read accepts, and so the largest a write makes.
    static const uint64_t c_maxSectionBytes;  // 16 MiB

    // The registry root directory, without a trailing "/"; empty when neither the
    // setting nor the install directory is known.
    static std::string Root();

    // Reads one value. False when the section or the value does not exist.
    static bool Read(const std::string& section, const std::string& name, std::string& value,
                     const View& view = View());
    // All values of a section (empty when the section does not exist).
    static std::map<std::string, std::string> ReadSection(const std::string& section, const View& view = View());
    // Writes or replaces one value. False when the file cannot be written.
    static bool Write(const std::string& section, const std::string& name, const std::string& value,
                      const View& view = View());
    // Removes one value; true also when it was not there.
    static bool Delete(const std::string& section, const std::string& name, const View& view = View());
    // Whether the section's file is certainly not there (nor its root).
    static bool IsMissing(const std::string& section, const View& view = View());
    // Removes the section's file when it holds no value: what a writer that
    // made it leaves once it took its values back. A file that holds a value
    // stays; false only when an empty one does.
    static bool RemoveIfEmpty(const std::string& section, const View& view = View());

    // While one lives, it keeps why a Write, Delete or RemoveIfEmpty of this
    // thread failed at the registry's files: which file, and what is wrong
    // with it (a FIFO or a link where a regular file belongs, a section past
    // its bound, the system's error), the path as it is. A failure before
    // them (no root; a root refused, which is told on its own) leaves it
    // as it was. One made inside another keeps what fails meanwhile.
    class WhyFailed {
    public:
        WhyFailed();
        ~WhyFailed();
        WhyFailed(const WhyFailed&) = delete;
        WhyFailed& operator=(const WhyFailed&) = delete;
        // The last failure's reason; empty when none was kept.
        const std::string& Text() const { return m_text; }

    private:
        friend class RegistryStore;
        std::string m_text;
        WhyFailed* m_outer;
    };

    // The one reader of numbers stored as values: the whole text is decimal
    // digits, a signed number with one leading '-' allowed, inside the bounds
    // asked for. A blank, a '+', anything after the digits or a number out of
    // range reads as no number (false, `value` untouched): strtoull would take
    // " -5" as 2^64 - 5 and atoi "1x" as 1.
    static bool ParseNumber(const std::string& text, long long min, long long max, long long& value);
    static bool ParseUnsigned(const std::string& text, unsigned long long& value);

    // The longest section name the store can keep, in the bytes of the
    // section's file name (each byte outside letters, digits, '_', '-' and a
    // '.' that is not first written as three): a file name's bound.
    static const size_t c_maxSectionFileName;  // NAME_MAX, 255
    // What keeps the store from holding the value, in words for a user, or
    // an empty text: no section, no name, a section name past
    // c_maxSectionFileName, or a value whose line alone would pass
    // c_maxSectionBytes. A write of such a value fails.
    static std::string Unholdable(const std::string& section, const std::string& name, const std::string& value);

    // The section name as stored: without one leading "~".
    static std::string NormalizeSection(const std::string& section);
    // The file that holds a section; empty for a name that cannot be a section.
    static std::string SectionPath(const std::string& section, const View& view = View());

    // Runs while a write holds its folder's lock. Empty but in tests, which
    // fork there.
    typedef std::function<void()> WhileLocked;
    static void SetWhileLocked(WhileLocked hook);

private:
    static WhyFailed*& Innermost();
    // Keeps `why` in this thread's innermost WhyFailed; false.
    static bool Failed(const std::string& why);
};
