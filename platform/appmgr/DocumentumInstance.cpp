#include "appmgr/DocumentumInstance.h"

#include "appmgr/standin/InstanceImpl.h"
#include "appmgr/standin/PropertyRecord.h"
#include "sim/CallNames.h"

DocumentumInstance::DocumentumInstance(long long instanceId) : Instance(instanceId), OracleInstance(instanceId) {}

int DocumentumInstance::getDbClientId(uint32_t& clientId, CXqError* err) const
{
    uint64_t value = 0;
    const int rc = InstanceRecord(Instance::Impl::Id(*this))
                       .readUInt(sim::call::DocumentumInstance::getDbClientId, "dbClientId", value, err);
    if (rc != 0)
        return rc;
    clientId = static_cast<uint32_t>(value);
    return 0;
}
