#pragma once

#include <map>
#include <memory>
#include <string>
#include <vector>

// The user's customised environment variables: a configured list of
// NAME=VALUE entries.
class CustomEnvironment {
public:
    // Adds each valid entry to `variables` (a later entry for a name replaces
    // an earlier one). Blanks and tabs around the entry, the name and the
    // value do not count; an entry without "=", or with it first or last, or
    // one that holds a NUL, is ignored and logged under `tag`.
    static void Parse(const std::vector<std::string>& entries, std::map<std::string, std::string>& variables,
                      const char* tag);

    // The process's customised variables: loaded by the first agent that sets
    // them and kept for the rest of the process; empty until then.
    static std::unique_ptr<std::map<std::string, std::string>>& ProcessVariables();
    // Forgets the variables kept for the process, so that the next agent reads
    // the configuration again (a process that starts over, such as a test).
    static void Reset();
};
