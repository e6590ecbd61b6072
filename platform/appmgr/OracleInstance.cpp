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

int OracleInstance::setDatabaseRole(const std::string& role, CXqError* err)
{
    return writeText(sim::call::OracleInstance::setDatabaseRole, "databaseRole", role, err);
}

int OracleInstance::getDataGuardBackupSetting(std::string& setting, CXqError* err) const
{
    return readText(sim::call::OracleInstance::getDataGuardBackupSetting, "dataGuardBackupSetting", setting, err);
}

int OracleInstance::setDataGuardBackupSetting(const std::string& setting, CXqError* err)
{
    return writeText(sim::call::OracleInstance::setDataGuardBackupSetting, "dataGuardBackupSetting", setting, err);
}

int OracleInstance::getDBUniqueName(std::string& name, CXqError* err) const
{
    return readText(sim::call::OracleInstance::getDBUniqueName, "dbUniqueName", name, err);
}
