/*
 * Fills caller-supplied C buffers with the install directory, the host part of a name, and values
 * split out of a tagged text, and reads a client's mangled network host name. Each buffer helper
 * checks its size before copying and returns -1 rather than write a truncated value.
 */
#include "agentshared/AgentNames.h"

#include <cstring>
#include <string>

#include "appmgr/KYClient.h"
#include "info/KYPI_Base.h"

int AgentNames::TrelvanBasePath(char* buffer, size_t size)
{
    if (!buffer || size == 0)
        return -1;
    buffer[0] = '\0';
    const std::string home = KYPI_Base().getHomeDirectory();
    // A home that does not fit is no home: a cut path would name another directory.
    if (home.empty() || home.size() >= size)
        return -1;
    // The copy includes the terminator; a 511-character home fits a 512-byte buffer, and a
    // 512-character one does not.
    std::memcpy(buffer, home.c_str(), home.size() + 1);
    return 0;
}

int AgentNames::MachineName(char* buffer, size_t size, const char* name)
{
    if (!buffer || size == 0)
        return -1;
    buffer[0] = '\0';
    if (!name)
        return -1;
    const char* dot = std::strchr(name, '.');
    // For "host.a.b" the length is 4, so the result is "host"; a name without a dot is taken
    // whole.
    const size_t length = dot ? static_cast<size_t>(dot - name) : std::strlen(name);
    if (length >= size)
        return -1;
    std::memcpy(buffer, name, length);
    buffer[length] = '\0';
    return 0;
}

int AgentNames::ParseNameList(int count, const char* text, const char* const* names, char** values, size_t valueSize)
{
    if (!text || !names || !values || count < 0 || valueSize == 0)
        return -1;
    // `names` must hold count+1 non-null entries. With names "A=", ";B=", ";end", count 2, and the
    // text "A=1;B=22;end", the values come out as "1" and "22".
    if (!names[0] || std::strstr(text, names[0]) != text)
        return -1;
    const char* current = text;
    for (int i = 0; i < count; ++i) {
        if (!names[i + 1] || !values[i])
            return -1;
        // The search starts at the current name, not after it, so each value ends at the first
        // place the next name occurs.
        const char* next = std::strstr(current, names[i + 1]);
        if (!next)
            return -1;
        const char* valueStart = current + std::strlen(names[i]);
        // A following name found inside the current one leaves no value.
        const size_t length = next > valueStart ? static_cast<size_t>(next - valueStart) : 0;
        if (length >= valueSize)
            return -1;
        std::memcpy(values[i], valueStart, length);
        values[i][length] = '\0';
        current = next;
    }
    return 0;
}

int AgentNames::DataMoverHostName(unsigned long long clientId, std::string& name)
{
    KYClient mover(clientId);
    std::string mangled;
    if (mover.lookup() != 0 || mover.getNetworkHostnameMangled(mangled) != 0)
        return -1;
    // A client without a mangled name answers 0 and leaves `name` as the caller passed it.
    if (mangled.empty())
        return 0;
    name = mangled;
    return 1;
}
