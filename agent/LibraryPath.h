#pragma once

#include <string>

// The LD_LIBRARY_PATH the agent's Oracle tools run with: the product's install
// directory first, then the Oracle home's lib64 and lib, then the rest of the
// path without the home's other entries.
class LibraryPath {
public:
    // `path` is the current path, `installDir` the product's install
    // directory and `oracleHome` the home. `path` is split as the loader
    // splits it (PathList); the entries are joined by one ":", with none
    // before the first or after the last, and each is a folder the loader
    // reads as written: an empty or relative entry of `path` is dropped, since
    // the loader would read it from the tool's current folder, and a home that
    // is not one such folder adds none.
    static std::string Build(const std::string& path, const std::string& installDir, const std::string& oracleHome);
};
