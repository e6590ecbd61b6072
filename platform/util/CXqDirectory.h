#pragma once

#include <string>

#include "util/CXqError.h"

// Directories of the utility library.
class CXqDirectory {
public:
    // Creates `path` (mode 0700 whatever the umask), with every missing parent
    // when `withParents` is set. A missing folder is made in the one before it
    // and never through a link, and the way to it must be one only root or this
    // user could change, so that nobody can point the making elsewhere. An
    // existing directory is no error only when it is one this would have made:
    // root's or this user's, no bits for group or others, not a link; anything
    // else of that name (a file, another user's folder) is an error.
    static CXqError Create(const std::string& path, bool withParents);
};
