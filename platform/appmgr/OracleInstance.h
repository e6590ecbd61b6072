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

    // The RMAN recovery catalog the instance's jobs use ("useRmanCatalog",
    // "rmanCatalogUser", "rmanCatalogService").
    int getUseRmanCatalog(bool& use, CXqError* err = nullptr) const;
    int getRmanCatalogUser(std::string& user, CXqError* err = nullptr) const;
    int getRmanCatalogService(std::string& service, CXqError* err = nullptr) const;

    // Whether the database is a container database.
    int getCDBInstance(bool& isCdb, CXqError* err = nullptr) const;
    // The instance's 64-bit backup setting, carried for the agent executables.
    int getBackupSetting(uint64_t& value, CXqError* err = nullptr) const;
    // Role text of a database whose instances run in mixed primary and standby roles; else empty.
    int getDatabaseRole(std::string& role, CXqError* err = nullptr) const;
    // DB_UNIQUE_NAME of the database.
    int getDBUniqueName(std::string& name, CXqError* err = nullptr) const;

    // Connection properties. Each reads the instance property named like the
    // getter without its "get", first letter lower-cased ("sqlConnect").
    int getOracleHome(std::string& home, CXqError* err = nullptr) const;
    int getOracleUser(std::string& osUser, CXqError* err = nullptr) const;
    int getOracleSid(std::string& sid, CXqError* err = nullptr) const;
    // The version text, such as "19.3.0.0".
    int getOracleVersion(std::string& version, CXqError* err = nullptr) const;
    int getDatabaseName(std::string& name, CXqError* err = nullptr) const;
    // Connect user, its stored (enciphered) password and the connect service.
    int getSqlConnect(std::string& user, CXqError* err = nullptr) const;
    int getSqlConnectPassword(std::string& storedPassword, CXqError* err = nullptr) const;
    int getSqlConnectMachine(std::string& service, CXqError* err = nullptr) const;
    int getWalletAuthentication(bool& wallet, CXqError* err = nullptr) const;
    // Rollback segments a table-level restore includes.
    int getRollbackSegments(std::string& segments, CXqError* err = nullptr) const;
    // The RMAN catalog password in its stored (enciphered) form.
    int getRmanCatalogPassword(std::string& storedPassword, CXqError* err = nullptr) const;
    // 2: the connect user connects as SYSBACKUP.
    int getOracleBackupRole(int& role, CXqError* err = nullptr) const;
};
