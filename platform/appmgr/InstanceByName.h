#pragma once

#include <cstdint>
#include <string>

#include "appmgr/AdaptersBase.h"
#include "appmgr/KYAppType.h"

// Finds an instance of a client by its name.
class InstanceByName : public AdaptersBase {
public:
    InstanceByName() = default;
    ~InstanceByName() override = default;

    // Answers 1 and fills `instanceId` when the client has an instance of that
    // type and name, 0 when it has none, a negative value when the query failed.
    int getInstanceId(unsigned long long clientId, KYAppType appType, const std::string& instanceName,
                      int64_t& instanceId, CXqError* err = nullptr);
    // The same by the database name ("databaseName") of the instance.
    int getInstanceIdByDBName(unsigned long long clientId, KYAppType appType, const std::string& dbName,
                              int64_t& instanceId, CXqError* err = nullptr);
};
