#pragma once

#include <string>

#include "common/SecretText.h"

// The target of a duplicate-database restore. The connect password is held
// deciphered; a "/" user means operating-system authentication.
struct DuplicateTargetProp_t {
    DuplicateTargetProp_t();
    ~DuplicateTargetProp_t();

    std::string m_targetName;
    std::string m_connectUser;
    SecretText m_connectPassword;
    std::string m_service;
    std::string m_sid;
    bool m_detailsGiven;
    int m_backupRole;  // OraInfoBase::eConnectAsSysBackup: SYSBACKUP; any other value SYSDBA
};
