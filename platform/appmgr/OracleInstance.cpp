/*
 * Reads and writes the Oracle properties of one instance record. Each method builds an
 * InstanceRecord for the id that Instance::Impl::Id takes from this object. It passes its
 * sim::call name and property key to a typed reader (readBool, readInt, readUInt, readText) or,
 * for the three setters, to writeText. Each setter writes the same key that its getter reads, so
 * databaseRole, dataGuardBackupSetting and oracleUser read back what was last written once a write
 * succeeds. Nothing is cached in the object; every call goes to the record, and the returned int
 * is whatever the reader or writer returns.
 */
#include "appmgr/OracleInstance.h"

#include "appmgr/standin/InstanceImpl.h"
#include "appmgr/standin/PropertyRecord.h"
#include "sim/CallNames.h"

// Instance is a virtual base, so this initializer runs only when OracleInstance is the
// most-derived class; a subclass must initialize Instance itself, as SAPInstance does.
OracleInstance::OracleInstance(long long instanceId) : Instance(instanceId) {}

int OracleInstance::getCDBInstance(bool& isCdb, CXqError* err) const
{
    return InstanceRecord(Instance::Impl::Id(*this))
        .readBool(sim::call::OracleInstance::getCDBInstance, "cdbInstance", isCdb, err);
}

// The 64-bit setting is read with readUInt and passed back without masking or splitting its bits.
int OracleInstance::getBackupSetting(uint64_t& value, CXqError* err) const
{
    return InstanceRecord(Instance::Impl::Id(*this))
        .readUInt(sim::call::OracleInstance::getBackupSetting, "backupSetting", value, err);
}

int OracleInstance::getDatabaseRole(std::string& role, CXqError* err) const
{
    return InstanceRecord(Instance::Impl::Id(*this))
        .readText(sim::call::OracleInstance::getDatabaseRole, "databaseRole", role, err);
}

// Non-const because it writes; the text is stored as given, with no check against the role values
// a reader may expect.
int OracleInstance::setDatabaseRole(const std::string& role, CXqError* err)
{
    return InstanceRecord(Instance::Impl::Id(*this))
        .writeText(sim::call::OracleInstance::setDatabaseRole, "databaseRole", role, err);
}

int OracleInstance::getDataGuardBackupSetting(std::string& setting, CXqError* err) const
{
    return InstanceRecord(Instance::Impl::Id(*this))
        .readText(sim::call::OracleInstance::getDataGuardBackupSetting, "dataGuardBackupSetting", setting, err);
}

int OracleInstance::setDataGuardBackupSetting(const std::string& setting, CXqError* err)
{
    return InstanceRecord(Instance::Impl::Id(*this))
        .writeText(sim::call::OracleInstance::setDataGuardBackupSetting, "dataGuardBackupSetting", setting, err);
}

int OracleInstance::getDBUniqueName(std::string& name, CXqError* err) const
{
    return InstanceRecord(Instance::Impl::Id(*this))
        .readText(sim::call::OracleInstance::getDBUniqueName, "dbUniqueName", name, err);
}

int OracleInstance::getOracleHome(std::string& home, CXqError* err) const
{
    return InstanceRecord(Instance::Impl::Id(*this))
        .readText(sim::call::OracleInstance::getOracleHome, "oracleHome", home, err);
}

int OracleInstance::getOracleSid(std::string& sid, CXqError* err) const
{
    return InstanceRecord(Instance::Impl::Id(*this))
        .readText(sim::call::OracleInstance::getOracleSid, "oracleSid", sid, err);
}

int OracleInstance::getOracleUser(std::string& user, CXqError* err) const
{
    return InstanceRecord(Instance::Impl::Id(*this))
        .readText(sim::call::OracleInstance::getOracleUser, "oracleUser", user, err);
}

// Writes the same oracleUser key that getOracleUser reads, so a later get returns this user after
// a successful write.
int OracleInstance::setOracleUser(const std::string& user, CXqError* err)
{
    return InstanceRecord(Instance::Impl::Id(*this))
        .writeText(sim::call::OracleInstance::setOracleUser, "oracleUser", user, err);
}

int OracleInstance::getArchiveLogMode(bool& archiveLog, CXqError* err) const
{
    return InstanceRecord(Instance::Impl::Id(*this))
        .readBool(sim::call::OracleInstance::getArchiveLogMode, "archiveLogMode", archiveLog, err);
}

int OracleInstance::getWalletAuthentication(bool& wallet, CXqError* err) const
{
    return InstanceRecord(Instance::Impl::Id(*this))
        .readBool(sim::call::OracleInstance::getWalletAuthentication, "walletAuthentication", wallet, err);
}

int OracleInstance::getTnsAdmin(std::string& tnsAdmin, CXqError* err) const
{
    return InstanceRecord(Instance::Impl::Id(*this))
        .readText(sim::call::OracleInstance::getTnsAdmin, "tnsAdmin", tnsAdmin, err);
}

int OracleInstance::getConnectUser(std::string& user, CXqError* err) const
{
    return InstanceRecord(Instance::Impl::Id(*this))
        .readText(sim::call::OracleInstance::getConnectUser, "connectUser", user, err);
}

// The role is read as a plain int; the 2 and 3 codes noted in the header are not checked here.
int OracleInstance::getOracleBackupRole(int& role, CXqError* err) const
{
    return InstanceRecord(Instance::Impl::Id(*this))
        .readInt(sim::call::OracleInstance::getOracleBackupRole, "oracleBackupRole", role, err);
}

int OracleInstance::getConnectService(std::string& service, CXqError* err) const
{
    return InstanceRecord(Instance::Impl::Id(*this))
        .readText(sim::call::OracleInstance::getConnectService, "connectService", service, err);
}

// The password text is handed on as the record holds it; nothing in this method deciphers it.
int OracleInstance::getConnectPassword(std::string& storedPassword, CXqError* err) const
{
    return InstanceRecord(Instance::Impl::Id(*this))
        .readText(sim::call::OracleInstance::getConnectPassword, "connectPassword", storedPassword, err);
}

int OracleInstance::getOracleVersion(std::string& version, CXqError* err) const
{
    return InstanceRecord(Instance::Impl::Id(*this))
        .readText(sim::call::OracleInstance::getOracleVersion, "oracleVersion", version, err);
}

int OracleInstance::getDatabaseName(std::string& name, CXqError* err) const
{
    return InstanceRecord(Instance::Impl::Id(*this))
        .readText(sim::call::OracleInstance::getDatabaseName, "databaseName", name, err);
}

int OracleInstance::getSbtLibName(std::string& name, CXqError* err) const
{
    return InstanceRecord(Instance::Impl::Id(*this))
        .readText(sim::call::OracleInstance::getSbtLibName, "sbtLibName", name, err);
}

// Named isOnDemand, unlike the get-prefixed getters, but follows the same pattern with key
// onDemand.
int OracleInstance::isOnDemand(bool& onDemand, CXqError* err) const
{
    return InstanceRecord(Instance::Impl::Id(*this))
        .readBool(sim::call::OracleInstance::isOnDemand, "onDemand", onDemand, err);
}

int OracleInstance::getUseRmanCatalog(bool& useCatalog, CXqError* err) const
{
    return InstanceRecord(Instance::Impl::Id(*this))
        .readBool(sim::call::OracleInstance::getUseRmanCatalog, "useRmanCatalog", useCatalog, err);
}

// Read as uint64_t so the bit flags pass through untouched; callers test the bits themselves, e.g.
// type & 0x200 for policy-managed.
int OracleInstance::getStorageType(uint64_t& type, CXqError* err) const
{
    return InstanceRecord(Instance::Impl::Id(*this))
        .readUInt(sim::call::OracleInstance::getStorageType, "storageType", type, err);
}

int OracleInstance::getRmanCatalogUser(std::string& user, CXqError* err) const
{
    return InstanceRecord(Instance::Impl::Id(*this))
        .readText(sim::call::OracleInstance::getRmanCatalogUser, "rmanCatalogUser", user, err);
}

// Like getConnectPassword, the catalog password stays in its stored form.
int OracleInstance::getRmanCatalogPassword(std::string& storedPassword, CXqError* err) const
{
    return InstanceRecord(Instance::Impl::Id(*this))
        .readText(sim::call::OracleInstance::getRmanCatalogPassword, "rmanCatalogPassword", storedPassword, err);
}

int OracleInstance::getRmanCatalogService(std::string& service, CXqError* err) const
{
    return InstanceRecord(Instance::Impl::Id(*this))
        .readText(sim::call::OracleInstance::getRmanCatalogService, "rmanCatalogService", service, err);
}

// The segments come back as one text value; any splitting into single segment names is left to the
// caller.
int OracleInstance::getRollbackSegments(std::string& segments, CXqError* err) const
{
    return InstanceRecord(Instance::Impl::Id(*this))
        .readText(sim::call::OracleInstance::getRollbackSegments, "rollbackSegments", segments, err);
}
