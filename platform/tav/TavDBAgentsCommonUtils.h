#pragma once

#include <string>

#include "util/CXqError.h"

class EvEvent;

// Helpers shared by the database agents.
class TavDBAgentsCommonUtils {
public:
    // The user and group that own `path` (the file itself, not what a link
    // points at), by name from the host's user and group database. A fault
    // armed with answer 0 answers success without naming an owner.
    static CXqError GetFileOwner(EvEvent* event, const std::string& path, std::string& owner, std::string& group);
};
