#pragma once

#include <string>

// Two texts that differ only past a cut, and how each shows: the whole one
// fits its room, the longer one is cut there. The two must never show the
// same, wherever a shown text is cut.
namespace shownapart {

struct Pair {
    const char* what;
    std::string whole;
    std::string wholeShown;
    std::string longer;
    std::string longerShown;
};

}  // namespace shownapart
