#include "info/KYPI_PlatformBase.h"

#include "info/KYPlatformInfo.h"
#include "sim/Simulation.h"

const char* KYPI_PlatformBase::getVarnhubHostName()
{
    char host[1024] = {0};
    if (sim::Hit(sim::call::KYPI_PlatformBase::getVarnhubHostName) ||
        KYPlatformInfo().getDunmereVHHostName(host, sizeof host) != 0)
        return nullptr;
    m_vhHostName = host;
    return m_vhHostName.c_str();
}
