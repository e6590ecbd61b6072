#pragma once

#include <string>

#include "util/CXqError.h"

class EvEvent;

// The Oracle OS user read off an Oracle home where no record names one: the
// owner of a file in the home. The server or a restore task names the home,
// so the file must be one the path plainly names (absolute, without a ".."
// component or a control character), reached through no link and no link
// itself (NamedPath::Hold): a link made by anybody, as the file or as a
// folder on the way (any user who owns a folder there can plant one), would
// name the owner of whatever it points to, root's or another user's, and the
// agent would then act with that user's rights for whoever named the home.
// The owner is that of the entry held. Root is never taken.
class OracleHomeOwner {
public:
    // The name of the user who owns `path`; an error, with `owner` empty,
    // when it cannot be read, is or is reached through a link, or is root's.
    static CXqError Find(EvEvent* event, const std::string& path, std::string& owner);
};
