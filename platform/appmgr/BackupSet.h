#pragma once

#include <cstdint>
#include <memory>

class CXqError;

// The backup set of an application id.
class BackupSet {
public:
    BackupSet(long long subclientId, int64_t backupSetId);
    virtual ~BackupSet();

    int getBackupSetId(int64_t& id, CXqError* err = nullptr) const;

private:
    struct Impl;
    std::unique_ptr<Impl> m_impl;
};
