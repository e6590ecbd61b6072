#pragma once

#include <cstdlib>
#include <string>

// The name and value lists an agent's FillUnixEnv fills for an Oracle tool,
// freed with the holder.
class EnvEntries {
public:
    static constexpr int c_size = 10;

    EnvEntries() = default;
    EnvEntries(const EnvEntries&) = delete;
    EnvEntries& operator=(const EnvEntries&) = delete;
    ~EnvEntries() { Free(); }

    void Free()
    {
        for (int i = 0; i < c_size; ++i) {
            std::free(names[i]);
            std::free(values[i]);
            names[i] = values[i] = nullptr;
        }
    }

    char* names[c_size] = {};
    char* values[c_size] = {};
};

// The process's value of a variable, "(unset)" when it has none.
inline std::string EnvOrUnset(const char* name)
{
    const char* value = std::getenv(name);
    return value ? value : "(unset)";
}
