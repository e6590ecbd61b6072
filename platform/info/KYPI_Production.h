#pragma once

#include <string>

#include "info/KYPI_PlatformBase.h"

// The installation's production-data services.
class KYPI_Production : public KYPI_PlatformBase {
public:
    // Asks the library `libraryName` to provide a data mount through its
    // function `functionName` and registers `cleanupFunction` to release it
    // later. Answers the mount's path; empty when none was provided.
    std::string RegisterProductionDataMount(const std::string& functionName, const std::string& libraryName,
                                            const std::string& cleanupFunction);
};
