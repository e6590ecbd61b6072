#include "info/KYPI_PlatformBase.h"

#include "info/KYPlatformInfo.h"

const char* KYPI_PlatformBase::getVarnhubHostName()
{
    char host[1024] = {0};
    if (KYPlatformInfo().getDunmereVHHostName(host, sizeof host) != 0)
        return nullptr;
    m_vhHostName = host;
    return m_vhHostName.c_str();
}
