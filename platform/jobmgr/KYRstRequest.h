#pragma once

#include <string>

#include "appmgr/KYAppType.h"
#include "jobmgr/DataPathOption.h"
#include "jobmgr/KYJobReq.h"

// Name of the backup set that a restore of the default set names.
extern const char* const DefaultBackupSetName;
// The backup-set name of applications whose restores name no real set.
extern const char* const DefaultDummyBackupSetName;
// The instance names of third-party restore requests that name none.
extern const char* const DefaultSAPInstanceName;
extern const char* const DefaultOracleInstanceName;

// A restore request that a database's own tools start (a third-party restore).
class KYRstRequest : public KYJobReq {
public:
    KYRstRequest();
    ~KYRstRequest() override;

    // Prepares the restore of `instance` of `srcClient`'s backup set onto
    // `dstClient` through the Varnhub server; false when it cannot be made.
    bool initThirdParty2(const std::string& vhName, const std::string& srcClient, const std::string& dstClient,
                         const std::string& instance, const std::string& backupSet, KYAppType appType, bool flag);
    void setDataPathOption(const DataPathOption& dataPath);
};
