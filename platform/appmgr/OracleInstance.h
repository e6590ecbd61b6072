#pragma once

#include <cstdint>
#include <string>

#include "appmgr/ApplProperties.h"
#include "appmgr/Instance.h"

// An Oracle (or Oracle RAC) instance record.
class OracleInstance : public virtual Instance, public virtual ApplProperties, public virtual ApplBackupContent {
public:
    explicit OracleInstance(long long instanceId);
    ~OracleInstance() override = default;

    // Whether the database is a container database.
    int getCDBInstance(bool& isCdb, CXqError* err = nullptr) const;
    // The instance's 64-bit backup setting, carried for the agent executables.
    int getBackupSetting(uint64_t& value, CXqError* err = nullptr) const;
    // Role text of a database whose instances run in mixed primary and standby roles; else empty.
    int getDatabaseRole(std::string& role, CXqError* err = nullptr) const;
    int setDatabaseRole(const std::string& role, CXqError* err = nullptr);
    // How a Data Guard database is backed up; empty unless role-based backup is set.
    int getDataGuardBackupSetting(std::string& setting, CXqError* err = nullptr) const;
    int setDataGuardBackupSetting(const std::string& setting, CXqError* err = nullptr);
    // DB_UNIQUE_NAME of the database.
    int getDBUniqueName(std::string& name, CXqError* err = nullptr) const;
};
