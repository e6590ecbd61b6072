#pragma once

#include <string>

#include "util/CXqError.h"

class EvEvent;

// The Oracle OS user read off an Oracle home where no record names one: the
// owner of a file in the home. The server or a restore task names the home,
// and a file there may be another user's link to a file of root's; the agent
// would then act as root for whoever named it, so root is never taken.
class OracleHomeOwner {
public:
    // The name of the user who owns `path`; an error, with `owner` empty,
    // when it cannot be read or is root.
    static CXqError Find(EvEvent* event, const std::string& path, std::string& owner);
};
