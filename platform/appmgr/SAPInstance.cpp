/*
 * Adds the SAP directory and secure-store reads to an Oracle instance, using the same
 * InstanceRecord pattern as OracleInstance.
 */
#include "appmgr/SAPInstance.h"

#include "appmgr/standin/InstanceImpl.h"
#include "appmgr/standin/PropertyRecord.h"
#include "sim/CallNames.h"

// Instance is a virtual base, so this most-derived class initializes it directly; the Instance
// call inside OracleInstance's own initializer is skipped here.
SAPInstance::SAPInstance(long long instanceId) : Instance(instanceId), OracleInstance(instanceId) {}

int SAPInstance::getSAPExeDir(std::string& dir, CXqError* err) const
{
    return InstanceRecord(Instance::Impl::Id(*this))
        .readText(sim::call::SAPInstance::getSAPExeDir, "sapExeDir", dir, err);
}

int SAPInstance::getSAPDataHome(std::string& dir, CXqError* err) const
{
    return InstanceRecord(Instance::Impl::Id(*this))
        .readText(sim::call::SAPInstance::getSAPDataHome, "sapDataHome", dir, err);
}

int SAPInstance::isUseSAPSecureStore(bool& useSecureStore, CXqError* err) const
{
    return InstanceRecord(Instance::Impl::Id(*this))
        .readBool(sim::call::SAPInstance::isUseSAPSecureStore, "useSAPSecureStore", useSecureStore, err);
}
