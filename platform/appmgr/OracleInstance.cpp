#include "appmgr/OracleInstance.h"

#include "sim/CallNames.h"

OracleInstance::OracleInstance(long long instanceId) : Instance(instanceId) {}

int OracleInstance::getCDBInstance(bool& isCdb, CXqError* err) const
{
    return readBool(sim::call::OracleInstance::getCDBInstance, "cdbInstance", isCdb, err);
}

int OracleInstance::getBackupSetting(uint64_t& value, CXqError* err) const
{
    return readUInt(sim::call::OracleInstance::getBackupSetting, "backupSetting", value, err);
}

int OracleInstance::getDatabaseRole(std::string& role, CXqError* err) const
{
    return readText(sim::call::OracleInstance::getDatabaseRole, "databaseRole", role, err);
}

int OracleInstance::getDBUniqueName(std::string& name, CXqError* err) const
{
    return readText(sim::call::OracleInstance::getDBUniqueName, "dbUniqueName", name, err);
}

int OracleInstance::getOracleHome(std::string& home, CXqError* err) const
{
    return readText(sim::call::OracleInstance::getOracleHome, "oracleHome", home, err);
}

int OracleInstance::getOracleUser(std::string& osUser, CXqError* err) const
{
    return readText(sim::call::OracleInstance::getOracleUser, "oracleUser", osUser, err);
}

int OracleInstance::getOracleSid(std::string& sid, CXqError* err) const
{
    return readText(sim::call::OracleInstance::getOracleSid, "oracleSid", sid, err);
}

int OracleInstance::getOracleVersion(std::string& version, CXqError* err) const
{
    return readText(sim::call::OracleInstance::getOracleVersion, "oracleVersion", version, err);
}

int OracleInstance::getDatabaseName(std::string& name, CXqError* err) const
{
    return readText(sim::call::OracleInstance::getDatabaseName, "databaseName", name, err);
}

int OracleInstance::getSqlConnect(std::string& user, CXqError* err) const
{
    return readText(sim::call::OracleInstance::getSqlConnect, "sqlConnect", user, err);
}

int OracleInstance::getSqlConnectPassword(std::string& storedPassword, CXqError* err) const
{
    return readText(sim::call::OracleInstance::getSqlConnectPassword, "sqlConnectPassword", storedPassword, err);
}

int OracleInstance::getSqlConnectMachine(std::string& service, CXqError* err) const
{
    return readText(sim::call::OracleInstance::getSqlConnectMachine, "sqlConnectMachine", service, err);
}

int OracleInstance::getWalletAuthentication(bool& wallet, CXqError* err) const
{
    return readBool(sim::call::OracleInstance::getWalletAuthentication, "walletAuthentication", wallet, err);
}

int OracleInstance::getRollbackSegments(std::string& segments, CXqError* err) const
{
    return readText(sim::call::OracleInstance::getRollbackSegments, "rollbackSegments", segments, err);
}

int OracleInstance::getRmanCatalogPassword(std::string& storedPassword, CXqError* err) const
{
    return readText(sim::call::OracleInstance::getRmanCatalogPassword, "rmanCatalogPassword", storedPassword, err);
}

int OracleInstance::getOracleBackupRole(int& role, CXqError* err) const
{
    int64_t value = 0;
    if (readInt(sim::call::OracleInstance::getOracleBackupRole, "oracleBackupRole", value, err) != 0)
        return -1;
    role = static_cast<int>(value);
    return 0;
}
