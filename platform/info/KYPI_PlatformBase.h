#pragma once

#include <string>

#include "info/KYPI_Base.h"

// The installation's view of the Varnhub server it belongs to.
class KYPI_PlatformBase : public KYPI_Base {
public:
    // The Varnhub server's host name, or null when none is configured. Valid
    // while this object lives.
    const char* getVarnhubHostName();

private:
    std::string m_vhHostName;
};
