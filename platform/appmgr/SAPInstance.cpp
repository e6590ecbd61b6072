#include "appmgr/SAPInstance.h"

SAPInstance::SAPInstance(long long instanceId) : Instance(instanceId), OracleInstance(instanceId) {}

int SAPInstance::getSAPExeDir(std::string& dir, CXqError* err) const
{
    return readText("SAPInstance::getSAPExeDir", "sapExeDir", dir, err);
}

int SAPInstance::getSAPDataHome(std::string& dir, CXqError* err) const
{
    return readText("SAPInstance::getSAPDataHome", "sapDataHome", dir, err);
}

int SAPInstance::isUseSAPSecureStore(bool& useSecureStore, CXqError* err) const
{
    return readBool("SAPInstance::isUseSAPSecureStore", "useSAPSecureStore", useSecureStore, err);
}
