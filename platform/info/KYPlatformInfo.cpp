#include "info/KYPlatformInfo.h"

#include <algorithm>
#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <unistd.h>

#include "info/standin/HostNameMangling.h"
#include "info/KYPI_Focus.h"
#include "info/standin/PlatformSettings.h"
#include "registry/standin/RegistryStore.h"
#include "sim/SimAppManager.h"
#include "sim/Simulation.h"

int KYPlatformInfo::getString(const std::string& section, const std::string& name, std::string* value) const
{
    std::string read;
    if (!value || !RegistryStore::Read(section, name, read))
        return 0;
    *value = read;
    return 1;
}

int KYPlatformInfo::setString(const std::string& section, const std::string& name, const char* value,
                              size_t length) const
{
    // The value stays out of the record: a configuration value may be a secret.
    if (sim::Hit(sim::call::KYPlatformInfo::setString, {section, name}) || !value)
        return 0;
    return RegistryStore::Write(section, name, std::string(value, strnlen(value, length))) ? 1 : 0;
}

int KYPlatformInfo::getNumber(const std::string& section, const std::string& name, uint64_t& value) const
{
    std::string text;
    if (!RegistryStore::Read(section, name, text) || text.empty())
        return 0;
    errno = 0;
    char* end = nullptr;
    const unsigned long long number = std::strtoull(text.c_str(), &end, 10);
    if (*end != '\0' || errno == ERANGE || text[0] == '-')
        return 0;
    value = number;
    return 1;
}

int KYPlatformInfo::setNumber(const std::string& section, const std::string& name, uint64_t value) const
{
    const std::string text = std::to_string(value);
    if (sim::Hit(sim::call::KYPlatformInfo::setNumber, {section, name, text}))
        return 0;
    return RegistryStore::Write(section, name, text) ? 1 : 0;
}

std::string KYPlatformInfo::getPhysicalMachine() const
{
    char name[257] = {0};
    if (::gethostname(name, sizeof name - 1) != 0)
        return std::string();
    return name;
}

void KYPlatformInfo::getClientHostNameMangled(const std::string& hostName, std::string& mangled) const
{
    const std::string client = KYPI_Focus::getFocusClientName(true);
    const sim::SimClient* record = sim::AppMgr().FindClientByName(client);
    mangled = record ? MangleHostName(client, hostName, record->port, record->secondPort)
                     : MangleHostName(client, hostName, c_defaultClientPort, c_defaultClientSecondPort);
}

int KYPlatformInfo::getDunmereVHHostName(char* buffer, size_t size) const
{
    if (!buffer || size == 0)
        return -1;
    buffer[0] = '\0';
    std::string host;
    if (!RegistryStore::Read(c_platformSection, c_vhHostNameValue, host) || host.empty())
        return -1;
    const size_t length = std::min(host.size(), size - 1);
    std::memcpy(buffer, host.data(), length);
    buffer[length] = '\0';
    return 0;
}
