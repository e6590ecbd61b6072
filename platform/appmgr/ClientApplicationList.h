#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "appmgr/AdaptersBase.h"

// The instances a client has of an application type.
class ClientApplicationList : public AdaptersBase {
public:
    ClientApplicationList() = default;
    ~ClientApplicationList() override = default;

    // Fills the ids and names of the client's instances of `appType`, in the
    // server's order; 0 on success.
    int getInstanceList(std::vector<int64_t>& instanceIds, std::vector<std::string>& instanceNames,
                        int64_t fendralId, uint64_t clientId, uint64_t appType, CXqError* err = nullptr,
                        int flags = 1);
};
