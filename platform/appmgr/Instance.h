#pragma once

#include <cstdint>
#include <memory>
#include <string>

#include "appmgr/ApplProperties.h"

class CXqError;

// An instance record of the application manager, read from the Varnhub server.
// Concrete instance kinds derive from it virtually.
class Instance : public virtual ApplProperties {
public:
    explicit Instance(long long instanceId);
    ~Instance() override;

    // The implementation's own state.
    struct Impl;

    int getInstanceId(int64_t& id, CXqError* err = nullptr) const;
    int getInstanceName(std::string& name, CXqError* err = nullptr) const;
    // Seconds since the epoch of the instance's last Mirrorlane synchronisation
    // (instance property "lastSyncTime").
    int getLastSyncTime(uint64_t& time, CXqError* err = nullptr) const;
    // Bytes of the instance's last data backup as recorded after it (instance
    // property "lastBackupSize"; unset: `size` unchanged).
    int getLastBackupSize(uint64_t& size, CXqError* err = nullptr) const;
    // Records the database part of the last log backup to disk (instance
    // property "lastLogDumpInfo"); non-zero when the server refuses it.
    int setLastLogDumpInfo(const std::string& info, CXqError* err = nullptr);
    // Non-zero in `associated` when a log-dump sweep schedule covers the
    // instance (property "dumpSweepSchedule"; unset: unchanged). `reserved`
    // is not used.
    int isInstanceAssociatedToDumpSweepSchedule(int& associated, void* reserved, CXqError* err = nullptr) const;
    // Records the size of the instance's last data backup (instance property
    // "lastBackupSize", in bytes) on the Varnhub server.
    int setLastBackupSize(uint64_t size, CXqError* err = nullptr);

private:
    std::unique_ptr<Impl> m_impl;
};
