#include "appmgr/BackupSet.h"

#include "appmgr/AppMgrSupport.h"
#include "sim/Simulation.h"

int BackupSet::getBackupSetId(int64_t& id, CXqError* err) const
{
    if (sim::Hit("BackupSet::getBackupSetId", {std::to_string(m_subclientId)})) {
        AppMgrSetError(err, "BackupSet::getBackupSetId", "backup set query failed");
        return -1;
    }
    id = m_backupSetId;
    return 0;
}
