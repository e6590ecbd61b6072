#pragma once

#include <string>
#include <vector>

// A list of folders joined by ":", as the dynamic loader and the shell read
// LD_LIBRARY_PATH or PATH. An empty entry (a leading, trailing or doubled
// ":") reads as the current folder, searched before the system's: a list
// handed to another program never holds one.
class PathList {
public:
    static constexpr char c_separator = ':';

    // The non-empty entries of `list`, in order.
    static std::vector<std::string> Entries(const std::string& list);
    // The entries joined by one ":" each; empty entries, and empty pieces of
    // an entry that holds ":", are left out.
    static std::string Join(const std::vector<std::string>& entries);
};
