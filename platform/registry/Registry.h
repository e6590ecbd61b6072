#pragma once

#include <cstddef>
#include <cstdint>
#include <string>

// The configuration registry as the agent sees it.
//
// Values live in files under the registry root (see RegistryStore). A section
// named with a leading "~" is the same section as the one without it, so the
// string-taking writers ("~OracleAgent") and the buffer readers ("OracleAgent")
// meet. A read that does not find its value leaves the caller's buffer or
// preset alone. Every write is recorded in the simulation as
// "Registry::<function>" (section, name[, value]) and fails the way the
// function fails when a fault is armed for it.

// The section used when a reader names none.
extern const char* const c_defaultRegistrySection;  // "OracleAgent"

// Copies the value `valueName` into `buffer` (at most size - 1 characters, always
// NUL-terminated). `instance` selects another product instance's registry (null
// for this one), `serverView` the server-side view, `section` the section (null
// for the default section). Answers 0 when found; -1 otherwise, with the buffer
// untouched.
int GetRegistryItemValue(const char* valueName, char* buffer, size_t size, const char* instance, bool serverView,
                         const char* section);

// Non-zero while `valueName` is set (present, whatever its text) in the default
// section of the given view.
int CheckRegistryItemValue(const char* valueName, bool serverView);

// The integer value of `name` in `section`; `defaultValue` when the value is
// missing or not a decimal number.
int GetRegInt(const std::string& section, const std::string& name, int defaultValue);

// Writers: true when the value was written (atomically) or deleted.
bool SetRegInt(const std::string& section, const std::string& name, int value);
bool SetRegString(const std::string& section, const std::string& name, const std::string& value);
// Deleting a value that is not there succeeds.
bool DeleteRegistry(const std::string& section, const std::string& name);

// The registry section of an application type's agent.
std::string GetSectionName(uint32_t appType);
