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

int OracleInstance::getDBUniqueName(std::string& name, CXqError* err) const
{
    return readText("OracleInstance::getDBUniqueName", "dbUniqueName", name, err);
}
