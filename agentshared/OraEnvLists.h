#pragma once

#include <cstdlib>

// The environment lists handed to the Oracle information library: ten name
// and ten value entries, empty until FillUnixEnv allocates them, released
// here with free().
struct OraEnvLists {
    static const int c_size = 10;

    char* names[c_size] = {};
    char* values[c_size] = {};

    OraEnvLists() = default;
    OraEnvLists(const OraEnvLists&) = delete;
    OraEnvLists& operator=(const OraEnvLists&) = delete;
    ~OraEnvLists()
    {
        for (int i = 0; i < c_size; ++i) {
            std::free(names[i]);
            std::free(values[i]);
        }
    }
};
