#pragma once

#include <cstdint>
#include <string>

#include "sim/Simulation.h"

// Values of a scenario section for the simulated modules' loaders.
namespace sim {

// The key's number; `fallback` when the key is absent, 0 when its text is not a number.
inline int64_t SectionNumber(const Section& section, const std::string& key, int64_t fallback = 0)
{
    auto it = section.find(key);
    if (it == section.end())
        return fallback;
    long long value = 0;
    ParseNumber(it->second, value);
    return value;
}

// The key's text; empty when absent.
inline std::string SectionText(const Section& section, const std::string& key)
{
    auto it = section.find(key);
    return it == section.end() ? std::string() : it->second;
}

}  // namespace sim
