/*
 * Reads and writes configuration values through RegistryStore by section and name, and answers
 * this machine's host name, the focus client's mangled host name and the Varnhub host name. Each
 * registry reader fills a local copy and touches its out-parameter only after the read (and any
 * parse) succeeded, so a failed call leaves the caller's value as it was. The two writers first
 * offer the call to sim::Hit, and a true answer refuses the write before the registry is touched.
 * Both Varnhub host name getters share one helper that differs only in the registry view it reads.
 */
#include "info/KYPlatformInfo.h"

#include <algorithm>
#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <unistd.h>

#include "info/KYPI_Focus.h"
#include "info/standin/HostNameMangling.h"
#include "info/standin/PlatformSettings.h"
#include "registry/standin/RegistryStore.h"
#include "sim/SimAppManager.h"
#include "sim/Simulation.h"

int KYPlatformInfo::getString(const std::string& section, const std::string& name, std::string* value) const
{
    std::string read;
    // A null destination answers 0 without reading the registry.
    if (!value || !RegistryStore::Read(section, name, read))
        return 0;
    *value = read;
    return 1;
}

int KYPlatformInfo::getStringTrim(const std::string& section, const std::string& name, std::string& value) const
{
    static const char* const c_blanks = " \t\r\n";
    std::string read;
    if (!RegistryStore::Read(section, name, read))
        return 0;
    // Trim example: "  ab \n" gives first 2 and last 3, so substr(2, 2) is "ab"; an all-blank
    // value answers an empty string and still counts as read.
    const size_t first = read.find_first_not_of(c_blanks);
    value =
        first == std::string::npos ? std::string() : read.substr(first, read.find_last_not_of(c_blanks) - first + 1);
    return 1;
}

int KYPlatformInfo::getStringList(const std::string& section, const std::string& name, std::vector<std::string>& list,
                                  const std::vector<std::string>& delimiters) const
{
    std::string read;
    if (!RegistryStore::Read(section, name, read))
        return 0;
    std::vector<std::string> elements;
    size_t start = 0;
    for (;;) {
        size_t cut = std::string::npos;
        size_t cutLength = 0;
        for (const std::string& delimiter : delimiters) {
            // Empty delimiters are skipped, since one would match at every position and never
            // advance the cut.
            const size_t at = delimiter.empty() ? std::string::npos : read.find(delimiter, start);
            // The earliest match wins; of two delimiters matching at the same position the one
            // listed first wins, because the comparison is strict. Example: "a,,b;c" with "," and
            // ";" gives "a", "", "b", "c"; no delimiters at all give the whole value as one
            // element.
            if (at < cut) {
                cut = at;
                cutLength = delimiter.size();
            }
        }
        elements.push_back(read.substr(start, cut == std::string::npos ? std::string::npos : cut - start));
        if (cut == std::string::npos)
            break;
        start = cut + cutLength;
    }
    // The result replaces `list` only here, once the read succeeded.
    list.swap(elements);
    return 1;
}

int KYPlatformInfo::setString(const std::string& section, const std::string& name, const char* value,
                              size_t length) const
{
    // The value stays out of the record: a configuration value may be a secret.
    if (sim::Hit(sim::call::KYPlatformInfo::setString, {section, name}) || !value)
        return 0;
    // strnlen stops at the first NUL within `length`, so a shorter terminated string is written
    // only up to its terminator.
    return RegistryStore::Write(section, name, std::string(value, strnlen(value, length))) ? 1 : 0;
}

int KYPlatformInfo::getNumber(const std::string& section, const std::string& name, uint64_t& value) const
{
    std::string text;
    unsigned long long number = 0;
    if (!RegistryStore::Read(section, name, text) || !RegistryStore::ParseUnsigned(text, number))
        return 0;
    value = number;
    return 1;
}

int KYPlatformInfo::setNumber(const std::string& section, const std::string& name, uint64_t value) const
{
    const std::string text = std::to_string(value);
    // Unlike setString, the value's text goes into the record.
    if (sim::Hit(sim::call::KYPlatformInfo::setNumber, {section, name, text}))
        return 0;
    return RegistryStore::Write(section, name, text) ? 1 : 0;
}

std::string KYPlatformInfo::getPhysicalMachine() const
{
    // One byte more than gethostname may fill, all zeroed, so the name stays terminated even when
    // a long name is cut without a terminator.
    char name[257] = {0};
    if (::gethostname(name, sizeof name - 1) != 0)
        return std::string();
    return name;
}

void KYPlatformInfo::getClientHostNameMangled(const std::string& hostName, std::string& mangled) const
{
    const std::string client = KYPI_Focus::getFocusClientName(true);
    const sim::SimClient* record = sim::AppMgr().FindClientByName(client);
    // Without a record of the focus client the default ports are used, giving for example
    // "client*host*7010*7012".
    mangled = record ? MangleHostName(client, hostName, record->port, record->secondPort)
                     : MangleHostName(client, hostName, c_defaultClientPort, c_defaultClientSecondPort);
}

namespace {

int ReadVHHostName(char* buffer, size_t size, const RegistryStore::View& view)
{
    if (!buffer || size == 0)
        return -1;
    // The buffer is emptied first, so every failure after this point leaves an empty string.
    buffer[0] = '\0';
    std::string host;
    // A stored but empty name counts as none.
    if (!RegistryStore::Read(c_platformSection, c_vhHostNameValue, host, view) || host.empty())
        return -1;
    // Longer names are cut to size-1 characters.
    const size_t length = std::min(host.size(), size - 1);
    std::memcpy(buffer, host.data(), length);
    buffer[length] = '\0';
    return 0;
}

}  // namespace

int KYPlatformInfo::getDunmereVHHostName(char* buffer, size_t size) const
{
    return ReadVHHostName(buffer, size, RegistryStore::View());
}

int KYPlatformInfo::getVarnhubHostName(char* buffer, size_t size) const
{
    RegistryStore::View serverView;
    serverView.serverView = true;
    return ReadVHHostName(buffer, size, serverView);
}
