#pragma once

#include <map>
#include <string>

// The storage behind the registry: one file per section under the registry
// root, one "name=value" line per value, with '%', '=', CR, LF and NUL written
// as %XX so that any text survives. A section name's leading "~" is dropped.
//
// Root: the ORA_REGISTRY_ROOT setting (environment variable), else "Registry"
// under the install directory. The server view lives in ".server" below the
// root, another product instance's registry in ".instance/<name>".
//
// Writes replace the section file atomically (temporary file, then rename) under
// an flock on the root's lock file, so concurrent writers from several processes
// do not lose each other's values. Other platform stand-ins that keep
// configuration (platform information) share this store; it records nothing in
// the simulation.
// Which registry a value lives in.
struct RegistryView {
    const char* instance = nullptr;  // another product instance's registry; null: this one
    bool serverView = false;
};

class RegistryStore {
public:
    typedef RegistryView View;

    // The registry root directory, without a trailing "/"; empty when neither the
    // setting nor the install directory is known.
    static std::string Root();

    // Reads one value. False when the section or the value does not exist.
    static bool Read(const std::string& section, const std::string& name, std::string& value,
                     const View& view = View());
    // All values of a section (empty when the section does not exist).
    static std::map<std::string, std::string> ReadSection(const std::string& section,
                                                          const View& view = View());
    // Writes or replaces one value. False when the file cannot be written.
    static bool Write(const std::string& section, const std::string& name, const std::string& value,
                      const View& view = View());
    // Removes one value; true also when it was not there.
    static bool Delete(const std::string& section, const std::string& name,
                       const View& view = View());

    // The section name as stored: without one leading "~".
    static std::string NormalizeSection(const std::string& section);
    // The file that holds a section; empty for a name that cannot be a section.
    static std::string SectionPath(const std::string& section, const View& view = View());
};
