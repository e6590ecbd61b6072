#include "appmgr/DocumentumInstance.h"

#include "sim/CallNames.h"

DocumentumInstance::DocumentumInstance(long long instanceId) : Instance(instanceId), OracleInstance(instanceId) {}

int DocumentumInstance::getDbClientId(uint32_t& clientId, CXqError* err) const
{
    uint64_t value = 0;
    if (readUInt(sim::call::DocumentumInstance::getDbClientId, "dbClientId", value, err) != 0)
        return -1;
    clientId = static_cast<uint32_t>(value);
    return 0;
}
