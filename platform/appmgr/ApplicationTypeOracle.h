#pragma once

#include <cstdint>
#include <memory>

#include "appmgr/KYAppType.h"

class CXqError;

// The Oracle application of a client: its storage policies per backup phase.
class ApplicationTypeOracle {
public:
    ApplicationTypeOracle(uint64_t clientId, KYAppType appType);
    virtual ~ApplicationTypeOracle();

    int getDataStoragePolicy(int32_t& policy, CXqError* err = nullptr) const;
    int getLogStoragePolicy(int32_t& policy, CXqError* err = nullptr) const;

private:
    struct Impl;
    std::unique_ptr<Impl> m_impl;
};
