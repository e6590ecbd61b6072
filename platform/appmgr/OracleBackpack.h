/*
 * Declares the Oracle subclient type: a Subclient that adds const getters and no data members of
 * its own. Each getter fills its reference out-parameter and returns an int status, and err
 * defaults to nullptr so callers can skip error detail. The out-parameter type follows the
 * property: bool for on/off settings, int for coded settings and stream counts, uint64_t for the
 * LOS timing and warning values, and std::string for paths.
 */
#pragma once

#include <cstdint>
#include <string>

#include "appmgr/Subclient.h"

// The Oracle properties of a subclient. Each getter reads the subclient
// property named like the getter without its get/Get prefix, first letter
// lower-cased (getBackupMode: "backupMode").
class OracleBackpack : public Subclient {
public:
    // explicit, so a bare long long cannot turn into a subclient by implicit conversion.
    explicit OracleBackpack(long long subclientId);
    ~OracleBackpack() override = default;

    int getBackupControlFiles(bool& value, CXqError* err = nullptr) const;
    int GetBackupSPFile(int& value, CXqError* err = nullptr) const;
    int getProtectBkupRecoveryArea(bool& value, CXqError* err = nullptr) const;
    int getDisableSwitch(int& value, CXqError* err = nullptr) const;
    int GetValidate(int& value, CXqError* err = nullptr) const;
    // 2 offline, 3 the mode of job-mode bit 29.
    int getBackupMode(int& value, CXqError* err = nullptr) const;
    int getUseBackupArchiveLogDests(bool& value, CXqError* err = nullptr) const;
    int getLightOutScript(bool& value, CXqError* err = nullptr) const;
    int getUseSQLConnect(bool& value, CXqError* err = nullptr) const;
    // Unsigned 64-bit values; sleep time and max tries each have separate minute and second
    // properties.
    int GetBackupLOSDelayMin(uint64_t& value, CXqError* err = nullptr) const;
    int GetBackupLOSSleepTimeMin(uint64_t& value, CXqError* err = nullptr) const;
    int GetBackupLOSSleepTimeSec(uint64_t& value, CXqError* err = nullptr) const;
    int GetBackupLOSMaxTriesSec(uint64_t& value, CXqError* err = nullptr) const;
    int GetBackupLOSMaxTriesMin(uint64_t& value, CXqError* err = nullptr) const;
    int GetBackupLOSWarning(uint64_t& value, CXqError* err = nullptr) const;
    int getStartupPFilePath(std::string& value, CXqError* err = nullptr) const;
    int getSqlIntegrityCheck(bool& value, CXqError* err = nullptr) const;
    int getSnapImageCopy(bool& value, CXqError* err = nullptr) const;
    int getImageCopyDir(std::string& value, CXqError* err = nullptr) const;
    int getSkipReadOnly(int& value, CXqError* err = nullptr) const;
    int getMergeIncrementalsImageCopy(bool& value, CXqError* err = nullptr) const;
    int getOnlineFull(bool& value, CXqError* err = nullptr) const;
    int getDataBackupStreams(int& value, CXqError* err = nullptr) const;
    int getLogBackupStreams(int& value, CXqError* err = nullptr) const;
    // The backup device of a SAP for Oracle subclient.
    int getBackupDevice(int& value, CXqError* err = nullptr) const;
};
