/*
 * Keeps the Varnhub host name in the object so that the returned pointer outlives the local
 * buffer.
 */
#include "info/KYPI_PlatformBase.h"

#include <string>

#include "info/KYPlatformInfo.h"
#include "sim/Simulation.h"

struct KYPI_PlatformBase::Impl {
    std::string vhHostName;
};

KYPI_PlatformBase::KYPI_PlatformBase() : m_impl(new Impl) {}

KYPI_PlatformBase::~KYPI_PlatformBase() = default;

const char* KYPI_PlatformBase::getVarnhubHostName()
{
    char host[1024] = {0};
    if (sim::Hit(sim::call::KYPI_PlatformBase::getVarnhubHostName) ||
        KYPlatformInfo().getDunmereVHHostName(host, sizeof host) != 0)
        return nullptr;
    // Each successful call overwrites the kept string, so a pointer from an earlier call may not
    // hold after the next one.
    m_impl->vhHostName = host;
    return m_impl->vhHostName.c_str();
}
