/*
 * Builds a Documentum instance and reads the client id of its repository's database from the
 * instance record.
 */
#include "appmgr/DocumentumInstance.h"

#include "appmgr/standin/InstanceImpl.h"
#include "appmgr/standin/PropertyRecord.h"
#include "sim/CallNames.h"

// Instance is a virtual base, so this class must initialize it itself.
DocumentumInstance::DocumentumInstance(long long instanceId) : Instance(instanceId), OracleInstance(instanceId) {}

int DocumentumInstance::getDbClientId(uint32_t& clientId, CXqError* err) const
{
    return InstanceRecord(Instance::Impl::Id(*this))
        .readUInt(sim::call::DocumentumInstance::getDbClientId, "dbClientId", clientId, err);
}
