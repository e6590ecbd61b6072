#pragma once

#include <string>

#include "appmgr/AdaptersBase.h"

// Runs a stored procedure on the Varnhub server.
class App_ExecuteSP : public AdaptersBase {
public:
    App_ExecuteSP() = default;
    ~App_ExecuteSP() override = default;

    // Runs procedure `requestId` on `request` (XML); fills `answer`. 0 on success.
    int executeStoredProcedure(unsigned int requestId, const std::string& request, std::string& answer,
                               CXqError* err = nullptr);
};
