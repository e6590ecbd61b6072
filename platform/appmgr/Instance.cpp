/*
 * Answers an instance's questions from the application-manager records by the id kept in Impl
 * since construction. Plain properties are read or written through InstanceRecord, which takes the
 * call name for fault checks and the property name; the id and name queries look up the record
 * themselves and report a missing one through AppMgrSetError.
 */
#include "appmgr/Instance.h"

#include "appmgr/standin/AppMgrSupport.h"
#include "appmgr/standin/InstanceImpl.h"
#include "appmgr/standin/PropertyRecord.h"
#include "sim/SimAppManager.h"
#include "sim/Simulation.h"

Instance::Instance(long long instanceId) : m_impl(new Impl{instanceId}) {}

Instance::~Instance() = default;

int Instance::getInstanceId(int64_t& id, CXqError* err) const
{
    // The id is the one given at construction, but it is answered only once the record is found,
    // so 0 also proves the instance exists.
    if (sim::Hit(sim::call::Instance::getInstanceId, {std::to_string(m_impl->m_instanceId)}) ||
        !sim::AppMgr().FindInstance(m_impl->m_instanceId)) {
        AppMgrSetError(err, "Instance::getInstanceId", "instance not found");
        return -1;
    }
    id = m_impl->m_instanceId;
    return 0;
}

int Instance::getLastSyncTime(uint64_t& time, CXqError* err) const
{
    return InstanceRecord(m_impl->m_instanceId)
        .readUInt(sim::call::Instance::getLastSyncTime, "lastSyncTime", time, err);
}

int Instance::getLastBackupSize(uint64_t& size, CXqError* err) const
{
    return InstanceRecord(m_impl->m_instanceId)
        .readUInt(sim::call::Instance::getLastBackupSize, "lastBackupSize", size, err);
}

int Instance::setLastLogDumpInfo(const std::string& info, CXqError* err)
{
    return InstanceRecord(m_impl->m_instanceId)
        .writeText(sim::call::Instance::setLastLogDumpInfo, "lastLogDumpInfo", info, err);
}

int Instance::getInstanceName(std::string& name, CXqError* err) const
{
    // A fault armed with a positive answer stands for a name the record does
    // not carry; any other fails the query.
    long long armed = c_propertyQueryFailed;
    const sim::SimInstance* record = nullptr;
    // Example: armed 1 returns c_propertyNotSet without touching name or err; armed 0 or negative
    // leaves record null and fails with -1.
    if (!sim::Hit(sim::call::Instance::getInstanceName, {std::to_string(m_impl->m_instanceId)}, &armed))
        record = sim::AppMgr().FindInstance(m_impl->m_instanceId);
    else if (armed > 0)
        return c_propertyNotSet;
    if (!record) {
        AppMgrSetError(err, "Instance::getInstanceName", "instance not found");
        return -1;
    }
    name = record->name;
    return 0;
}

int Instance::isInstanceAssociatedToDumpSweepSchedule(int& associated, void*, CXqError* err) const
{
    return InstanceRecord(m_impl->m_instanceId)
        .readInt(sim::call::Instance::isInstanceAssociatedToDumpSweepSchedule, "dumpSweepSchedule", associated, err);
}

int Instance::setLastBackupSize(uint64_t size, CXqError* err)
{
    // The size is stored as decimal text, e.g. 4096 as "4096".
    return InstanceRecord(m_impl->m_instanceId)
        .writeText(sim::call::Instance::setLastBackupSize, "lastBackupSize", std::to_string(size), err);
}
