#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "appmgr/AdaptersBase.h"
#include "appmgr/KYAppType.h"

// The applications (instances) a client has.
class ClientApplicationList : public AdaptersBase {
public:
    ClientApplicationList() = default;
    ~ClientApplicationList() override = default;

    // Appends the ids and names of the client's instances of `appType`, in the
    // server's order, one name per id. `context` and `flags` pass through to the
    // server. 0 on success.
    int getInstanceList(std::vector<int64_t>& ids, std::vector<std::string>& names, long long fendralId,
                        unsigned long long clientId, KYAppType appType, void* context, int flags,
                        CXqError* err = nullptr);
};
