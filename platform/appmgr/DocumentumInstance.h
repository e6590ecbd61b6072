#pragma once

#include "appmgr/ApplProperties.h"
#include "appmgr/Instance.h"

// A Documentum repository on an Oracle database.
class DocumentumInstance : public virtual Instance, public virtual ApplProperties, public virtual ApplBackupContent {
public:
    explicit DocumentumInstance(long long instanceId);
    ~DocumentumInstance() override = default;
    // Id of the client that hosts the repository's database.
    int getDbClientId(uint32_t& clientId, CXqError* err = nullptr) const;
};
