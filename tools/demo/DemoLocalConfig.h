#pragma once

#include <functional>
#include <string>
#include <vector>

#include "sim/Section.h"

// The local client's configuration a scenario gives ([localconfig]): how its
// lines are checked and how its values reach the client's registry.
namespace demoagent {

// A registry value of the local client's configuration: section, name, value.
struct LocalValue {
    std::string section;
    std::string name;
    std::string value;
};

typedef std::function<void(const std::string& section, const std::string& name, const std::string& value)>
    WriteLocalValue;

// The name of the value that holds the key the passwords are enciphered
// with, in the platform's section ("Base").
extern const char* const c_keyName;  // "sPasswordKey"

// The local client's configuration of a scenario ([localconfig]): each key
// names a registry value as "Section/name", each of letters, digits and
// "_-.$#", where one leading "~" of the section names the same section;
// `write` takes each value. A key of another form, and one whose name begins
// with the key's name without being that name (refused by its line alone: the
// section holds the key passwords are enciphered with, and a mistyped line
// may be all key), a name the registry cannot hold, a NUL that a reader of
// the name or value would stop at, and a value given twice in one file
// (however its section is spelled) are refused.
void LoadLocalConfig(const sim::Section& v, const WriteLocalValue& write);

// The section's format: its names are the scenario's own, and a refusal
// quotes only a key that names a value.
sim::SectionFormat LocalConfigFormat();

// Registers the scenario's [localconfig] section, whose values go to `keep`
// as each is checked.
void RegisterLocalConfig(const std::function<void(const LocalValue&)>& keep);

// What must follow the values' writes for the run to use them (the
// passwords stored with the key just written); answers what failed, or an
// empty text.
typedef std::function<std::string()> AfterWrites;

// Writes the local client's configuration, each value only where it differs
// from what the client holds, whole or not at all: when a write fails, or
// `after` once all are written, the values written are put back as they
// were (a missing one removed again, and a section file the writes made
// removed once empty). Answers what failed, naming the value and, where the
// registry's files were the cause, which file and why; or an empty text.
std::string ApplyLocalConfig(const std::vector<LocalValue>& local, const AfterWrites& after = nullptr);

}  // namespace demoagent
