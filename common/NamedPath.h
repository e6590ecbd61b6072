#pragma once

#include <sys/types.h>

#include <cstdint>
#include <string>

#include "common/OwnerOnlyFile.h"

// Paths that the server or a job names (a rebalance input file, a parameter
// file to copy, a staging folder). Such a path reaches only what it plainly
// names: it is absolute, holds no ".." component, and no link is followed on
// the way; a file is read only when it is a regular file. Failures leave
// errno set (ENOENT when nothing has the name) and a reason in `refusal`,
// which never quotes a file's content.
class NamedPath {
public:
    // Absolute, without a ".." component or a NUL, and shorter than PATH_MAX.
    static bool IsConfined(const std::string& path, std::string& refusal);

    // The folder `path` names, open for calls relative to it.
    static OwnerOnlyFile::Descriptor OpenFolder(const std::string& path, std::string& refusal);

    // The content of the regular file `path` names, at most `maxBytes`.
    static bool Read(const std::string& path, uint64_t maxBytes, std::string& content, std::string& refusal);

    // Puts `content` into the folder `folder` names as the file `name`, with
    // `mode`, replacing whatever had the name, through a temporary file of an
    // unpredictable name created exclusively.
    static bool WriteInto(const std::string& folder, const std::string& name, const std::string& content, mode_t mode,
                          std::string& refusal);
};
