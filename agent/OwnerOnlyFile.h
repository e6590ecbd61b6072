#pragma once

#include <cstdint>
#include <string>

// Files of the agent that steer later runs: written owner-only through a
// temporary file and a rename, never through a link, and read back only when
// they are still a private regular file of this user. Failures leave errno
// set and a reason in `refusal`.
class OwnerOnlyFile {
public:
    static bool Write(const std::string& path, const std::string& content, std::string& refusal);
    // Refuses a link, a file of another owner, one others may read or write,
    // and one larger than `maxBytes`.
    static bool Read(const std::string& path, uint64_t maxBytes, std::string& content, std::string& refusal);
    // True for a directory (not a link) of this user that others cannot enter.
    static bool IsPrivateDirectory(const std::string& path, std::string& refusal);
};
