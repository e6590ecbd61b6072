/*
 * Hands back the backup set id fixed at construction. The subclient id only keys the armed-failure
 * check, which answers -1 and leaves id untouched.
 */
#include "appmgr/BackupSet.h"

#include "appmgr/standin/AppMgrSupport.h"
#include "sim/CallNames.h"
#include "sim/Simulation.h"

struct BackupSet::Impl {
    long long m_subclientId;
    int64_t m_backupSetId;
};

BackupSet::BackupSet(long long subclientId, int64_t backupSetId) : m_impl(new Impl{subclientId, backupSetId}) {}

BackupSet::~BackupSet() = default;

int BackupSet::getBackupSetId(int64_t& id, CXqError* err) const
{
    if (sim::Hit(sim::call::BackupSet::getBackupSetId, {std::to_string(m_impl->m_subclientId)})) {
        AppMgrSetError(err, "BackupSet::getBackupSetId", "backup set query failed");
        return -1;
    }
    id = m_impl->m_backupSetId;
    return 0;
}
