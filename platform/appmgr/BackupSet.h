#pragma once

#include <cstdint>

class CXqError;

// The backup set of an application id.
class BackupSet {
public:
    BackupSet(long long subclientId, int64_t backupSetId) : m_subclientId(subclientId), m_backupSetId(backupSetId) {}
    virtual ~BackupSet() = default;

    int getBackupSetId(int64_t& id, CXqError* err = nullptr) const;

private:
    long long m_subclientId;
    int64_t m_backupSetId;
};
