#pragma once

#include <string>

// The product installation on this machine.
class KYPI_Base {
public:
    KYPI_Base() = default;
    virtual ~KYPI_Base() = default;
    // The install home directory; empty when unknown.
    std::string getHomeDirectory() const;
};
