#include "appmgr/DocumentumSubclient.h"

DocumentumSubclient::DocumentumSubclient(long long subclientId) : Subclient(subclientId) {}

int DocumentumSubclient::getDataBkpStream(int& streams, CXqError* err) const
{
    return readInt("DocumentumSubclient::getDataBkpStream", "dataBkpStream", streams, err);
}

int DocumentumSubclient::getLogBkpStream(int& streams, CXqError* err) const
{
    return readInt("DocumentumSubclient::getLogBkpStream", "logBkpStream", streams, err);
}

int DocumentumSubclient::getBackupMode(int& mode, CXqError* err) const
{
    return readInt("DocumentumSubclient::getBackupMode", "backupMode", mode, err);
}

int DocumentumSubclient::getControlFileBackup(bool& backup, CXqError* err) const
{
    return readBool("DocumentumSubclient::getControlFileBackup", "controlFileBackup", backup, err);
}

int DocumentumSubclient::getSpFileBackup(bool& backup, CXqError* err) const
{
    return readBool("DocumentumSubclient::getSpFileBackup", "spFileBackup", backup, err);
}

int DocumentumSubclient::getBackupArchiveLog(bool& backup, CXqError* err) const
{
    return readBool("DocumentumSubclient::getBackupArchiveLog", "backupArchiveLog", backup, err);
}

int DocumentumSubclient::getBackupDB(bool& backup, CXqError* err) const
{
    return readBool("DocumentumSubclient::getBackupDB", "backupDB", backup, err);
}
