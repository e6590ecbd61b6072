#include "appmgr/BackupSet.h"

#include "appmgr/standin/AppMgrSupport.h"
#include "sim/CallNames.h"
#include "sim/Simulation.h"

int BackupSet::getBackupSetId(int64_t& id, CXqError* err) const
{
    if (sim::Hit(sim::call::BackupSet::getBackupSetId, {std::to_string(m_subclientId)})) {
        AppMgrSetError(err, "BackupSet::getBackupSetId", "backup set query failed");
        return -1;
    }
    id = m_backupSetId;
    return 0;
}
