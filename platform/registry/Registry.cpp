/*
 * Registry access for the agents: reads and writes go through RegistryStore, writes first give the
 * simulation a chance to fail them, and GetSectionName picks the section of an application type.
 */
#include "registry/Registry.h"

#include <algorithm>
#include <cerrno>
#include <climits>
#include <cstdlib>
#include <cstring>

#include "registry/standin/RegistryStore.h"
#include "sim/Simulation.h"

const char* const c_defaultRegistrySection = "OracleAgent";

int GetRegistryItemValue(const char* valueName, char* buffer, size_t size, const char* instance, bool serverView,
                         const char* section)
{
    // A null or empty name, a null buffer or a zero size fails without touching the buffer.
    if (!valueName || !*valueName || !buffer || size == 0)
        return -1;
    RegistryView view;
    view.instance = instance;
    view.serverView = serverView;
    std::string value;
    // A null or empty section falls back to "OracleAgent".
    if (!RegistryStore::Read(section && *section ? section : c_defaultRegistrySection, valueName, value, view))
        return -1;
    // Long values are cut to leave room for the terminator: "abcdef" into 4 bytes gives "abc".
    const size_t length = std::min(value.size(), size - 1);
    std::memcpy(buffer, value.data(), length);
    buffer[length] = '\0';
    return 0;
}

int CheckRegistryItemValue(const char* valueName, bool serverView)
{
    if (!valueName || !*valueName)
        return 0;
    RegistryView view;
    view.serverView = serverView;
    std::string value;
    // Only the default section is checked, with no instance given; 1 means the value exists.
    return RegistryStore::Read(c_defaultRegistrySection, valueName, value, view) ? 1 : 0;
}

int GetRegInt(const std::string& section, const std::string& name, int defaultValue)
{
    std::string value;
    long long number = 0;
    // Missing, non-numeric or outside-int values all give defaultValue.
    if (!RegistryStore::Read(section, name, value) || !RegistryStore::ParseNumber(value, INT_MIN, INT_MAX, number))
        return defaultValue;
    return static_cast<int>(number);
}

bool SetRegInt(const std::string& section, const std::string& name, int value)
{
    // A simulated failure returns false before anything is written.
    if (sim::Hit(sim::call::Registry::SetRegInt, {section, name, std::to_string(value)}))
        return false;
    return RegistryStore::Write(section, name, std::to_string(value));
}

bool SetRegString(const std::string& section, const std::string& name, const std::string& value)
{
    if (sim::Hit(sim::call::Registry::SetRegString, {section, name, value}))
        return false;
    return RegistryStore::Write(section, name, value);
}

bool DeleteRegistry(const std::string& section, const std::string& name)
{
    // As with the setters, a simulated failure leaves the stored value in place.
    if (sim::Hit(sim::call::Registry::DeleteRegistry, {section, name}))
        return false;
    return RegistryStore::Delete(section, name);
}

std::string GetSectionName(uint32_t appType)
{
    switch (appType) {
    case 61:
        return "SAPOracleAgent";
    case 80:
        return "OracleRacAgent";
    case 104:
        return "MySqlAgent";
    case 128:
        return "DctmAgent";
    case 135:
        return "SAPHanaAgent";
    default:
        // Oracle itself (22, and 2 and 23 that count as Oracle) and every other type.
        return c_defaultRegistrySection;
    }
}
