#pragma once

#include <cstdint>

#include "appmgr/OracleInstance.h"

// A Documentum repository on an Oracle database: its Oracle instance part
// carries the database's connection properties.
class DocumentumInstance : public OracleInstance {
public:
    explicit DocumentumInstance(long long instanceId);
    ~DocumentumInstance() override = default;
    // Id of the client that hosts the repository's database.
    int getDbClientId(uint32_t& clientId, CXqError* err = nullptr) const;
};
