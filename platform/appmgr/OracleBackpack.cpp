/*
 * Reads the Oracle settings of one subclient from its property record. Every getter builds a
 * SubclientRecord for the id that Subclient::Impl::Id takes from this object. It then hands the
 * read to one typed reader (readBool, readInt, readUInt or readText), together with the getter's
 * sim::call name and the property key. The int returned and the value filled in are what that
 * reader yields; the getters add no checks or conversions. No state is held between calls, so each
 * read goes to the record afresh and the getters can be called in any order.
 */
#include "appmgr/OracleBackpack.h"

#include "appmgr/standin/PropertyRecord.h"
#include "appmgr/standin/SubclientImpl.h"
#include "sim/CallNames.h"

// Only hands the id to Subclient; the getters below recover it through Subclient::Impl::Id rather
// than storing a copy here.
OracleBackpack::OracleBackpack(long long subclientId) : Subclient(subclientId) {}

// On/off settings such as this one are read as bool, so the caller gets a yes or no rather than a
// stored number.
int OracleBackpack::getBackupControlFiles(bool& value, CXqError* err) const
{
    return SubclientRecord(Subclient::Impl::Id(*this))
        .readBool(sim::call::OracleBackpack::getBackupControlFiles, "backupControlFiles", value, err);
}

// Read as int although its neighbor getBackupControlFiles is bool, so callers see the stored code
// itself and must compare it rather than test it as a flag.
int OracleBackpack::GetBackupSPFile(int& value, CXqError* err) const
{
    return SubclientRecord(Subclient::Impl::Id(*this))
        .readInt(sim::call::OracleBackpack::GetBackupSPFile, "backupSPFile", value, err);
}

int OracleBackpack::getProtectBkupRecoveryArea(bool& value, CXqError* err) const
{
    return SubclientRecord(Subclient::Impl::Id(*this))
        .readBool(sim::call::OracleBackpack::getProtectBkupRecoveryArea, "protectBkupRecoveryArea", value, err);
}

int OracleBackpack::getDisableSwitch(int& value, CXqError* err) const
{
    return SubclientRecord(Subclient::Impl::Id(*this))
        .readInt(sim::call::OracleBackpack::getDisableSwitch, "disableSwitch", value, err);
}

int OracleBackpack::GetValidate(int& value, CXqError* err) const
{
    return SubclientRecord(Subclient::Impl::Id(*this))
        .readInt(sim::call::OracleBackpack::GetValidate, "validate", value, err);
}

// The value is the raw code from the record; nothing here maps it onto the modes named in the
// header.
int OracleBackpack::getBackupMode(int& value, CXqError* err) const
{
    return SubclientRecord(Subclient::Impl::Id(*this))
        .readInt(sim::call::OracleBackpack::getBackupMode, "backupMode", value, err);
}

int OracleBackpack::getUseBackupArchiveLogDests(bool& value, CXqError* err) const
{
    return SubclientRecord(Subclient::Impl::Id(*this))
        .readBool(sim::call::OracleBackpack::getUseBackupArchiveLogDests, "useBackupArchiveLogDests", value, err);
}

int OracleBackpack::getLightOutScript(bool& value, CXqError* err) const
{
    return SubclientRecord(Subclient::Impl::Id(*this))
        .readBool(sim::call::OracleBackpack::getLightOutScript, "lightOutScript", value, err);
}

int OracleBackpack::getUseSQLConnect(bool& value, CXqError* err) const
{
    return SubclientRecord(Subclient::Impl::Id(*this))
        .readBool(sim::call::OracleBackpack::getUseSQLConnect, "useSQLConnect", value, err);
}

// The LOS timing values use readUInt into uint64_t. Minutes and seconds are separate keys and no
// getter adds one to the other, so 1 minute and 30 seconds come back as two reads, 1 and 30.
int OracleBackpack::GetBackupLOSDelayMin(uint64_t& value, CXqError* err) const
{
    return SubclientRecord(Subclient::Impl::Id(*this))
        .readUInt(sim::call::OracleBackpack::GetBackupLOSDelayMin, "backupLOSDelayMin", value, err);
}

int OracleBackpack::GetBackupLOSSleepTimeMin(uint64_t& value, CXqError* err) const
{
    return SubclientRecord(Subclient::Impl::Id(*this))
        .readUInt(sim::call::OracleBackpack::GetBackupLOSSleepTimeMin, "backupLOSSleepTimeMin", value, err);
}

int OracleBackpack::GetBackupLOSSleepTimeSec(uint64_t& value, CXqError* err) const
{
    return SubclientRecord(Subclient::Impl::Id(*this))
        .readUInt(sim::call::OracleBackpack::GetBackupLOSSleepTimeSec, "backupLOSSleepTimeSec", value, err);
}

int OracleBackpack::GetBackupLOSMaxTriesSec(uint64_t& value, CXqError* err) const
{
    return SubclientRecord(Subclient::Impl::Id(*this))
        .readUInt(sim::call::OracleBackpack::GetBackupLOSMaxTriesSec, "backupLOSMaxTriesSec", value, err);
}

int OracleBackpack::GetBackupLOSMaxTriesMin(uint64_t& value, CXqError* err) const
{
    return SubclientRecord(Subclient::Impl::Id(*this))
        .readUInt(sim::call::OracleBackpack::GetBackupLOSMaxTriesMin, "backupLOSMaxTriesMin", value, err);
}

int OracleBackpack::GetBackupLOSWarning(uint64_t& value, CXqError* err) const
{
    return SubclientRecord(Subclient::Impl::Id(*this))
        .readUInt(sim::call::OracleBackpack::GetBackupLOSWarning, "backupLOSWarning", value, err);
}

// The path comes back as the text stored under startupPFilePath; no check that the path exists is
// made here.
int OracleBackpack::getStartupPFilePath(std::string& value, CXqError* err) const
{
    return SubclientRecord(Subclient::Impl::Id(*this))
        .readText(sim::call::OracleBackpack::getStartupPFilePath, "startupPFilePath", value, err);
}

int OracleBackpack::getSqlIntegrityCheck(bool& value, CXqError* err) const
{
    return SubclientRecord(Subclient::Impl::Id(*this))
        .readBool(sim::call::OracleBackpack::getSqlIntegrityCheck, "sqlIntegrityCheck", value, err);
}

int OracleBackpack::getSnapImageCopy(bool& value, CXqError* err) const
{
    return SubclientRecord(Subclient::Impl::Id(*this))
        .readBool(sim::call::OracleBackpack::getSnapImageCopy, "snapImageCopy", value, err);
}

int OracleBackpack::getImageCopyDir(std::string& value, CXqError* err) const
{
    return SubclientRecord(Subclient::Impl::Id(*this))
        .readText(sim::call::OracleBackpack::getImageCopyDir, "imageCopyDir", value, err);
}

// skipReadOnly is an int, not a bool, so values other than 0 and 1 pass through unchanged.
int OracleBackpack::getSkipReadOnly(int& value, CXqError* err) const
{
    return SubclientRecord(Subclient::Impl::Id(*this))
        .readInt(sim::call::OracleBackpack::getSkipReadOnly, "skipReadOnly", value, err);
}

int OracleBackpack::getMergeIncrementalsImageCopy(bool& value, CXqError* err) const
{
    return SubclientRecord(Subclient::Impl::Id(*this))
        .readBool(sim::call::OracleBackpack::getMergeIncrementalsImageCopy, "mergeIncrementalsImageCopy", value, err);
}

int OracleBackpack::getOnlineFull(bool& value, CXqError* err) const
{
    return SubclientRecord(Subclient::Impl::Id(*this))
        .readBool(sim::call::OracleBackpack::getOnlineFull, "onlineFull", value, err);
}

// Data and log stream counts are separate int properties; this one does not include the log
// streams.
int OracleBackpack::getDataBackupStreams(int& value, CXqError* err) const
{
    return SubclientRecord(Subclient::Impl::Id(*this))
        .readInt(sim::call::OracleBackpack::getDataBackupStreams, "dataBackupStreams", value, err);
}

int OracleBackpack::getLogBackupStreams(int& value, CXqError* err) const
{
    return SubclientRecord(Subclient::Impl::Id(*this))
        .readInt(sim::call::OracleBackpack::getLogBackupStreams, "logBackupStreams", value, err);
}

// Same pattern as the rest: the device is an int code read from key backupDevice with no range
// check.
int OracleBackpack::getBackupDevice(int& value, CXqError* err) const
{
    return SubclientRecord(Subclient::Impl::Id(*this))
        .readInt(sim::call::OracleBackpack::getBackupDevice, "backupDevice", value, err);
}
