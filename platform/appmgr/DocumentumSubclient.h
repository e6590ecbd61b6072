#pragma once

#include "appmgr/Subclient.h"

// The Documentum properties of a subclient.
class DocumentumSubclient : public Subclient {
public:
    explicit DocumentumSubclient(long long subclientId);
    ~DocumentumSubclient() override = default;

    // Whether the subclient backs up the repository's SA and FTI parts.
    int getBackupSA(bool& backup, CXqError* err = nullptr) const;
    int getBackupFTI(bool& backup, CXqError* err = nullptr) const;
    int getDataBkpStream(int& streams, CXqError* err = nullptr) const;
    int getLogBkpStream(int& streams, CXqError* err = nullptr) const;
    // 1 offline with light-out handling, 2 offline, 3 the mode of job-mode bit 29.
    int getBackupMode(int& mode, CXqError* err = nullptr) const;
    int getControlFileBackup(bool& backup, CXqError* err = nullptr) const;
    int getSpFileBackup(bool& backup, CXqError* err = nullptr) const;
    int getBackupArchiveLog(bool& backup, CXqError* err = nullptr) const;
    int getBackupDB(bool& backup, CXqError* err = nullptr) const;
};
