#include "appmgr/DocumentumSubclient.h"

DocumentumSubclient::DocumentumSubclient(long long subclientId) : Subclient(subclientId) {}

int DocumentumSubclient::getBackupSA(bool& backup, CXqError* err) const
{
    return readBool("DocumentumSubclient::getBackupSA", "backupSA", backup, err);
}

int DocumentumSubclient::getBackupFTI(bool& backup, CXqError* err) const
{
    return readBool("DocumentumSubclient::getBackupFTI", "backupFTI", backup, err);
}
