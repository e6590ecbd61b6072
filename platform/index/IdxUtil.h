#pragma once

#include <string>

class CNMessageBase;

// A browsable index item: its path and the list of items it depends on.
struct browseablePath_t {
    std::string path;
    std::string dependencyList;
};

// Helpers of the indexing library over browse answers.
class IdxUtil {
public:
    // Fills `out` from one databrowse::BrowseData item.
    static void populateBrowsablePath(browseablePath_t& out, const CNMessageBase& item);
};
