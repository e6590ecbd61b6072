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
};
