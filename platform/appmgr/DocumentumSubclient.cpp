/*
 * Reads the Documentum settings of a subclient, each getter fetching one named property of the
 * subclient record through SubclientRecord under its own call name, so a fault can be armed per
 * getter. Flags come back as bool, stream counts and the backup mode as int, and the return code
 * is whatever the record read answers.
 */
#include "appmgr/DocumentumSubclient.h"

#include "appmgr/standin/PropertyRecord.h"
#include "appmgr/standin/SubclientImpl.h"
#include "sim/CallNames.h"

// Subclient holds the id; every getter takes it back through Subclient::Impl::Id.
DocumentumSubclient::DocumentumSubclient(long long subclientId) : Subclient(subclientId) {}

int DocumentumSubclient::getBackupSA(bool& backup, CXqError* err) const
{
    return SubclientRecord(Subclient::Impl::Id(*this))
        .readBool(sim::call::DocumentumSubclient::getBackupSA, "backupSA", backup, err);
}

int DocumentumSubclient::getBackupFTI(bool& backup, CXqError* err) const
{
    return SubclientRecord(Subclient::Impl::Id(*this))
        .readBool(sim::call::DocumentumSubclient::getBackupFTI, "backupFTI", backup, err);
}

// Data and log stream counts are separate properties, dataBkpStream and logBkpStream.
int DocumentumSubclient::getDataBkpStream(int& streams, CXqError* err) const
{
    return SubclientRecord(Subclient::Impl::Id(*this))
        .readInt(sim::call::DocumentumSubclient::getDataBkpStream, "dataBkpStream", streams, err);
}

int DocumentumSubclient::getLogBkpStream(int& streams, CXqError* err) const
{
    return SubclientRecord(Subclient::Impl::Id(*this))
        .readInt(sim::call::DocumentumSubclient::getLogBkpStream, "logBkpStream", streams, err);
}

// The mode comes back as stored; this getter does not check it against the values 1 to 3.
int DocumentumSubclient::getBackupMode(int& mode, CXqError* err) const
{
    return SubclientRecord(Subclient::Impl::Id(*this))
        .readInt(sim::call::DocumentumSubclient::getBackupMode, "backupMode", mode, err);
}

// The control-file, SP-file, archive-log and database flags follow the same one-property pattern.
int DocumentumSubclient::getControlFileBackup(bool& backup, CXqError* err) const
{
    return SubclientRecord(Subclient::Impl::Id(*this))
        .readBool(sim::call::DocumentumSubclient::getControlFileBackup, "controlFileBackup", backup, err);
}

int DocumentumSubclient::getSpFileBackup(bool& backup, CXqError* err) const
{
    return SubclientRecord(Subclient::Impl::Id(*this))
        .readBool(sim::call::DocumentumSubclient::getSpFileBackup, "spFileBackup", backup, err);
}

int DocumentumSubclient::getBackupArchiveLog(bool& backup, CXqError* err) const
{
    return SubclientRecord(Subclient::Impl::Id(*this))
        .readBool(sim::call::DocumentumSubclient::getBackupArchiveLog, "backupArchiveLog", backup, err);
}

int DocumentumSubclient::getBackupDB(bool& backup, CXqError* err) const
{
    return SubclientRecord(Subclient::Impl::Id(*this))
        .readBool(sim::call::DocumentumSubclient::getBackupDB, "backupDB", backup, err);
}
