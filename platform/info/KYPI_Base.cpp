/*
 * Reads the install home directory into a 4096-byte buffer. Returns empty when the read fails.
 */
#include "info/KYPI_Base.h"

#include "info/KyPaths.h"

std::string KYPI_Base::getHomeDirectory() const
{
    char home[4096] = {0};
    if (GetTrelvanHomeDir(home, sizeof home) != 0)
        return std::string();
    return home;
}
