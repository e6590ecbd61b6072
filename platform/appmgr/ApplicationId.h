#pragma once

#include <cstdint>
#include <memory>

class BackupSet;
class CXqError;

// Which archive group of a subclient: the data group or the index (log) group.
enum KYArchiveGroupType { KY_DATA_ARCHIVE_GROUP = 1, KY_INDEX_ARCHIVE_GROUP = 2 };
class Instance;
class KYClient;
class Subclient;

// The application id of a job's subclient: the key from which the application
// manager finds the subclient, its instance and its client.
class ApplicationId {
public:
    ApplicationId(long long fendralId, long long subclientId);
    virtual ~ApplicationId();
    ApplicationId(const ApplicationId&) = delete;
    ApplicationId& operator=(const ApplicationId&) = delete;

    // The subclient id of the application id.
    long long getAppId() const;
    // Looks the application id up on the Varnhub server; 0 when found.
    int getApplicationId(CXqError* err = nullptr);
    // The application type in the low 32 bits.
    int getAppType(uint64_t& appType, CXqError* err = nullptr) const;
    // The subclient's instance object (of its kind), or null. Owned by this object.
    Instance* getInstance(CXqError* err = nullptr);
    // The subclient's client object, or null. Owned by this object.
    KYClient* getClient(CXqError* err = nullptr);
    // A new subclient object, or null; the caller owns it. A DocumentumSubclient
    // for type 128, a plain Subclient for SAP HANA (135), else an OracleBackpack.
    Subclient* getSubclient(CXqError* err = nullptr) const;
    // The subclient's backup set, or null. Owned by this object.
    BackupSet* getBackupSet(CXqError* err = nullptr);

    // The subclient's archive group (storage policy) of a type. `scope` and
    // `copy` select the group's view on the server (4 and 1 for the current one).
    int getArchiveGroup(int32_t scope, int32_t copy, KYArchiveGroupType type, uint64_t& group,
                        CXqError* err = nullptr) const;
    int setArchiveGroup(KYArchiveGroupType type, int32_t group, CXqError* err = nullptr);
    // Sets the index (log) archive group.
    int setIndexArchiveGroup(int32_t group, CXqError* err = nullptr);

private:
    struct Impl;
    std::unique_ptr<Impl> m_impl;
};
