#pragma once

#include <memory>

#include "info/KYPI_Base.h"

// The installation's view of the Varnhub server it belongs to.
class KYPI_PlatformBase : public KYPI_Base {
public:
    KYPI_PlatformBase();
    ~KYPI_PlatformBase() override;

    // The Varnhub server's host name, or null when none is configured. Valid
    // while this object lives.
    const char* getVarnhubHostName();

private:
    struct Impl;
    std::unique_ptr<Impl> m_impl;
};
