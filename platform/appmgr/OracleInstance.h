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

    // Connection properties. The connect password comes in its stored
    // (enciphered) form.
    int getOracleHome(std::string& home, CXqError* err = nullptr) const;
    int getOracleSid(std::string& sid, CXqError* err = nullptr) const;
    // The operating-system user that owns the Oracle software.
    int getOracleUser(std::string& user, CXqError* err = nullptr) const;
    int setOracleUser(const std::string& user, CXqError* err = nullptr);
    int getArchiveLogMode(bool& archiveLog, CXqError* err = nullptr) const;
    int getWalletAuthentication(bool& wallet, CXqError* err = nullptr) const;
    int getTnsAdmin(std::string& tnsAdmin, CXqError* err = nullptr) const;
    int getConnectUser(std::string& user, CXqError* err = nullptr) const;
    // 2 SYSBACKUP, 3 a normal user.
    int getOracleBackupRole(int& role, CXqError* err = nullptr) const;
    int getConnectService(std::string& service, CXqError* err = nullptr) const;
    int getConnectPassword(std::string& storedPassword, CXqError* err = nullptr) const;
    int getOracleVersion(std::string& version, CXqError* err = nullptr) const;
    int getDatabaseName(std::string& name, CXqError* err = nullptr) const;
    int getSbtLibName(std::string& name, CXqError* err = nullptr) const;
    // Whether RMAN runs with a recovery catalog for this instance.
    int getUseRmanCatalog(bool& useCatalog, CXqError* err = nullptr) const;
    // How the RAC database is deployed, as bits (0x100 RAC One Node, 0x200
    // policy-managed, 0x400 no connect-string event).
    int getStorageType(uint64_t& type, CXqError* err = nullptr) const;
    // That catalog's user, password (in its stored, enciphered form) and service.
    int getRmanCatalogUser(std::string& user, CXqError* err = nullptr) const;
    int getRmanCatalogPassword(std::string& storedPassword, CXqError* err = nullptr) const;
    int getRmanCatalogService(std::string& service, CXqError* err = nullptr) const;
    // Rollback segments that a table-level restore includes.
    int getRollbackSegments(std::string& segments, CXqError* err = nullptr) const;
    // Whether the instance is itself an on-demand instance.
    int isOnDemand(bool& onDemand, CXqError* err = nullptr) const;
};
