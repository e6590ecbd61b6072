#include "appmgr/OracleInstance.h"

OracleInstance::OracleInstance(long long instanceId) : Instance(instanceId) {}

int OracleInstance::getUseRmanCatalog(bool& use, CXqError* err) const
{
    return readBool("OracleInstance::getUseRmanCatalog", "useRmanCatalog", use, err);
}

int OracleInstance::getRmanCatalogUser(std::string& user, CXqError* err) const
{
    return readText("OracleInstance::getRmanCatalogUser", "rmanCatalogUser", user, err);
}

int OracleInstance::getRmanCatalogService(std::string& service, CXqError* err) const
{
    return readText("OracleInstance::getRmanCatalogService", "rmanCatalogService", service, err);
}

int OracleInstance::getCDBInstance(bool& isCdb, CXqError* err) const
{
    return readBool("OracleInstance::getCDBInstance", "cdbInstance", isCdb, err);
}

int OracleInstance::getBackupSetting(uint64_t& value, CXqError* err) const
{
    return readUInt("OracleInstance::getBackupSetting", "backupSetting", value, err);
}

int OracleInstance::getDatabaseRole(std::string& role, CXqError* err) const
{
    return readText("OracleInstance::getDatabaseRole", "databaseRole", role, err);
}

int OracleInstance::getDBUniqueName(std::string& name, CXqError* err) const
{
    return readText("OracleInstance::getDBUniqueName", "dbUniqueName", name, err);
}

int OracleInstance::getOracleHome(std::string& home, CXqError* err) const
{
    return readText("OracleInstance::getOracleHome", "oracleHome", home, err);
}

int OracleInstance::getOracleUser(std::string& osUser, CXqError* err) const
{
    return readText("OracleInstance::getOracleUser", "oracleUser", osUser, err);
}

int OracleInstance::getOracleSid(std::string& sid, CXqError* err) const
{
    return readText("OracleInstance::getOracleSid", "oracleSid", sid, err);
}

int OracleInstance::getOracleVersion(std::string& version, CXqError* err) const
{
    return readText("OracleInstance::getOracleVersion", "oracleVersion", version, err);
}

int OracleInstance::getDatabaseName(std::string& name, CXqError* err) const
{
    return readText("OracleInstance::getDatabaseName", "databaseName", name, err);
}

int OracleInstance::getSqlConnect(std::string& user, CXqError* err) const
{
    return readText("OracleInstance::getSqlConnect", "sqlConnect", user, err);
}

int OracleInstance::getSqlConnectPassword(std::string& storedPassword, CXqError* err) const
{
    return readText("OracleInstance::getSqlConnectPassword", "sqlConnectPassword", storedPassword, err);
}

int OracleInstance::getSqlConnectMachine(std::string& service, CXqError* err) const
{
    return readText("OracleInstance::getSqlConnectMachine", "sqlConnectMachine", service, err);
}

int OracleInstance::getWalletAuthentication(bool& wallet, CXqError* err) const
{
    return readBool("OracleInstance::getWalletAuthentication", "walletAuthentication", wallet, err);
}

int OracleInstance::getRollbackSegments(std::string& segments, CXqError* err) const
{
    return readText("OracleInstance::getRollbackSegments", "rollbackSegments", segments, err);
}

int OracleInstance::getRmanCatalogPassword(std::string& storedPassword, CXqError* err) const
{
    return readText("OracleInstance::getRmanCatalogPassword", "rmanCatalogPassword", storedPassword, err);
}

int OracleInstance::getOracleBackupRole(int& role, CXqError* err) const
{
    int64_t value = 0;
    if (readInt("OracleInstance::getOracleBackupRole", "oracleBackupRole", value, err) != 0)
        return -1;
    role = static_cast<int>(value);
    return 0;
}
