#pragma once

#include <string>

#include "util/CXqError.h"

class EvEvent;

// The Oracle OS user read off an Oracle home where no record names one: the
// owner of a file in the home. The server or a restore task names the home,
// so the file must be one the path plainly names (absolute, without a ".."
// component or a control character) and no link: a link made by anybody
// would name the owner of any file it points to, root's or another user's,
// and the agent would then act with that user's rights for whoever named the
// home. Root is never taken.
class OracleHomeOwner {
public:
    // The name of the user who owns `path`; an error, with `owner` empty,
    // when it cannot be read, is a link, or is root's.
    static CXqError Find(EvEvent* event, const std::string& path, std::string& owner);
};
