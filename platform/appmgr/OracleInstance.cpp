#include "appmgr/OracleInstance.h"

OracleInstance::OracleInstance(long long instanceId) : Instance(instanceId) {}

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

int OracleInstance::setDatabaseRole(const std::string& role, CXqError* err)
{
    return writeText("OracleInstance::setDatabaseRole", "databaseRole", role, err);
}

int OracleInstance::getDataGuardBackupSetting(std::string& setting, CXqError* err) const
{
    return readText("OracleInstance::getDataGuardBackupSetting", "dataGuardBackupSetting", setting, err);
}

int OracleInstance::setDataGuardBackupSetting(const std::string& setting, CXqError* err)
{
    return writeText("OracleInstance::setDataGuardBackupSetting", "dataGuardBackupSetting", setting, err);
}

int OracleInstance::getDBUniqueName(std::string& name, CXqError* err) const
{
    return readText("OracleInstance::getDBUniqueName", "dbUniqueName", name, err);
}
