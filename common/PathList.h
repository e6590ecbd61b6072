#pragma once

#include <string>
#include <vector>

// A list of folders joined by ":", as the dynamic loader and the shell read
// LD_LIBRARY_PATH or PATH. An empty entry (a leading, trailing or doubled
// ":") reads as the current folder, and a relative one as a folder below it,
// searched before the system's: a list handed to another program holds
// neither, since whoever owns the program's working folder would choose what
// it loads.
class PathList {
public:
    static constexpr char c_separator = ':';

    // Whether `folder` can stand in a list as one entry: an absolute path
    // with no ":" (it would split into entries of somebody else's choosing)
    // and no control byte.
    static bool IsEntry(const std::string& folder);
    // The entries of `list` that can stand in a list, in order.
    static std::vector<std::string> Entries(const std::string& list);
    // The entries that can stand in a list, joined by one ":" each; every
    // other one is left out whole.
    static std::string Join(const std::vector<std::string>& entries);
};
