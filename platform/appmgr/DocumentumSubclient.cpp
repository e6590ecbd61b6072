#include "appmgr/DocumentumSubclient.h"

#include "sim/CallNames.h"

DocumentumSubclient::DocumentumSubclient(long long subclientId) : Subclient(subclientId) {}

int DocumentumSubclient::getBackupSA(bool& backup, CXqError* err) const
{
    return readBool(sim::call::DocumentumSubclient::getBackupSA, "backupSA", backup, err);
}

int DocumentumSubclient::getBackupFTI(bool& backup, CXqError* err) const
{
    return readBool(sim::call::DocumentumSubclient::getBackupFTI, "backupFTI", backup, err);
}
