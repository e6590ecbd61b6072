#pragma once

#include <string>
#include <vector>

// A list of folders as the dynamic loader reads LD_LIBRARY_PATH, and the shell
// or SQL*Plus a path of folders. The loader first replaces $ORIGIN, $LIB and
// $PLATFORM (or ${ORIGIN}, ...) wherever they stand, then splits at ":" and
// at ";"; an empty entry (a leading, trailing or doubled separator) reads as
// the current folder, and a relative one as a folder below it, searched
// before the system's. A list handed to another program holds only entries
// that the loader reads as the very folder written: whoever owns the
// program's working folder, or the folder a replacement leads to, would
// otherwise choose what it loads.
class PathList {
public:
    // What this list is joined with; ";" splits it as well.
    static constexpr char c_separator = ':';

    // Why `folder` cannot stand in a list as one entry naming that folder,
    // in words for a log line; null when it can: an absolute path with no
    // ":" or ";", no control byte and nothing the loader replaces.
    static const char* Refusal(const std::string& folder);
    static bool IsEntry(const std::string& folder) { return Refusal(folder) == nullptr; }
    // The entries of `list` as the loader splits it (at ":" and ";") that can
    // stand in a list, in order: of "/opt/x;lib" the loader reads "/opt/x"
    // and "lib", and "/opt/x" is kept.
    static std::vector<std::string> Entries(const std::string& list);
    // The entries that can stand in a list, joined by one ":" each; every
    // other one is left out whole.
    static std::string Join(const std::vector<std::string>& entries);
};
