/*
 * Represents a MySQL instance record: lookup only checks that a record for the id exists, and the
 * Unix user is read from the unixUser text property.
 */
#include "appmgr/MySqlInstance.h"

#include "appmgr/standin/AppMgrSupport.h"
#include "appmgr/standin/InstanceImpl.h"
#include "appmgr/standin/PropertyRecord.h"
#include "sim/SimAppManager.h"
#include "sim/Simulation.h"

// Instance is a virtual base, so this class initializes it directly.
MySqlInstance::MySqlInstance(long long instanceId) : Instance(instanceId) {}

int MySqlInstance::lookup(CXqError* err)
{
    if (sim::Hit(sim::call::MySqlInstance::lookup, {std::to_string(Instance::Impl::Id(*this))}) ||
        !sim::AppMgr().FindInstance(Instance::Impl::Id(*this))) {
        AppMgrSetError(err, "MySqlInstance::lookup", "instance not found");
        return -1;
    }
    return 0;
}

int MySqlInstance::getMySqlUnixUser(std::string& user, CXqError* err) const
{
    return InstanceRecord(Instance::Impl::Id(*this))
        .readText(sim::call::MySqlInstance::getMySqlUnixUser, "unixUser", user, err);
}
