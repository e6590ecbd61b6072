#pragma once

#include <cstdint>
#include <string>

// A user of the host's user database.
struct HostUser {
    std::string name;
    uint32_t uid = 0;
    uint32_t gid = 0;   // the primary group
    std::string home;   // the home folder, as the database names it
    std::string shell;  // the login shell, as the database names it; may be empty
};
