#pragma once

#include <string>

#include "appmgr/ApplProperties.h"
#include "appmgr/Instance.h"

// A MySQL instance record.
class MySqlInstance : public virtual Instance, public virtual ApplProperties, public virtual ApplBackupContent {
public:
    explicit MySqlInstance(long long instanceId);
    ~MySqlInstance() override = default;

    // Finds the record of the id given at construction; 0 when found.
    int lookup(CXqError* err = nullptr);
    // The Unix user the MySQL server runs as (property "unixUser").
    int getMySqlUnixUser(std::string& user, CXqError* err = nullptr) const;
};
