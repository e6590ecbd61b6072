/*
 * Resolves clients to host names and mangled names from the sim::AppMgr() client table. For this
 * machine it falls back to the focus client name and the physical machine name. MangledOf is the
 * shared resolver: a name already holding the separator passes through unchanged; otherwise it
 * tries the client name, then the host name, then the local names. DemangleHostName splits the
 * separator-joined form back into its four parts.
 */
#include "info/HostNames.h"

#include <cstdlib>
#include <vector>

#include "appmgr/KYClient.h"
#include "info/KYPI_Focus.h"
#include "info/KYPlatformInfo.h"
#include "info/standin/HostNameMangling.h"
#include "info/standin/PlatformSettings.h"
#include "sim/SimAppManager.h"
#include "sim/Simulation.h"

namespace {

std::string Mangled(const sim::SimClient& c) { return MangleHostName(c.name, c.hostName, c.port, c.secondPort); }

// The mangled name of a client known by client name or host name; empty when unknown.
std::string MangledOf(const std::string& name)
{
    if (name.find(c_mangledNameSeparator) != std::string::npos)
        return name;  // already mangled
    if (const sim::SimClient* c = sim::AppMgr().FindClientByName(name))
        return Mangled(*c);
    if (const sim::SimClient* c = sim::AppMgr().FindClientByHost(name))
        return Mangled(*c);
    const std::string focus = KYPI_Focus::getFocusClientName(true);
    const std::string machine = KYPlatformInfo().getPhysicalMachine();
    // A focus or machine name maps to the local mangled name only when a focus client name is
    // configured.
    if (!focus.empty() && (name == focus || name == machine))
        return GetLocalHostMangledName();
    return std::string();
}

}  // namespace

int GetHostName(const std::string& clientName, std::string& hostName)
{
    if (sim::Hit(sim::call::GetHostName, {clientName}) || clientName.empty())
        return -1;
    if (const sim::SimClient* c = sim::AppMgr().FindClientByName(clientName)) {
        // A known client with an empty host name fails instead of falling back to the machine
        // name.
        if (c->hostName.empty())
            return -1;
        hostName = c->hostName;
        return 0;
    }
    if (clientName == KYPI_Focus::getFocusClientName(true)) {
        const std::string machine = KYPlatformInfo().getPhysicalMachine();
        if (machine.empty())
            return -1;
        hostName = machine;
        return 0;
    }
    return -1;
}

int DemangleHostName(const std::string& mangled, std::string& hostName, std::string& clientName, int& port,
                     int& secondPort)
{
    std::vector<std::string> parts;
    size_t start = 0;
    // Splits at every separator and keeps empty pieces. "c*h*8400*8403" gives four parts, while
    // "c*h*1" gives three and is rejected.
    while (true) {
        const size_t at = mangled.find(c_mangledNameSeparator, start);
        parts.push_back(mangled.substr(start, at == std::string::npos ? std::string::npos : at - start));
        if (at == std::string::npos)
            break;
        start = at + 1;
    }
    if (parts.size() != 4 || parts[0].empty() || parts[1].empty())
        return -1;
    clientName = parts[0];
    hostName = parts[1];
    // atoi yields 0 for a non-numeric port, and that is not treated as an error.
    port = std::atoi(parts[2].c_str());
    secondPort = std::atoi(parts[3].c_str());
    return 0;
}

std::string GetLocalHostMangledName()
{
    const std::string focus = KYPI_Focus::getFocusClientName(true);
    if (focus.empty())
        return std::string();
    if (const sim::SimClient* c = sim::AppMgr().FindClientByName(focus))
        return Mangled(*c);
    // A focus client that is not in the client table is mangled with the physical machine name and
    // the default ports.
    return MangleHostName(focus, KYPlatformInfo().getPhysicalMachine(), c_defaultClientPort, c_defaultClientSecondPort);
}

std::string ConvertCtrlClientToMangledName(const std::string& name, EvEvent* event)
{
    sim::Hit(sim::call::ConvertCtrlClientToMangledName, {name});
    // The result of sim::Hit is ignored here, and the event is not used.
    return name.empty() ? GetLocalHostMangledName() : MangledOf(name);
}

int OraGetMangledHostName(const std::string& clientName, std::string& mangled, KYClient* client)
{
    if (sim::Hit(sim::call::OraGetMangledHostName, {clientName}))
        return -1;
    std::string found;
    // A given client takes precedence over clientName. If its own mangled name cannot be read, the
    // call fails without trying clientName.
    if (client) {
        if (client->getNetworkHostnameMangled(found) != 0)
            return -1;
    } else if (!clientName.empty()) {
        found = MangledOf(clientName);
    }
    if (found.empty())
        return -1;
    mangled = found;
    return 0;
}
