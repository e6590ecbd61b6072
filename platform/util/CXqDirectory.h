#pragma once

#include <string>

#include "util/CXqError.h"

// Directories of the utility library.
class CXqDirectory {
public:
    // Creates `path` (mode 0700 before the umask), with every missing parent when
    // `withParents` is set. An existing directory is no error; an existing file of
    // that name is.
    static CXqError Create(const std::string& path, bool withParents);
};
