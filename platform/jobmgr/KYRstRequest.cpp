/*
 * Defines the default backup-set and instance names and prepares third-party restore requests.
 * initThirdParty2 records its arguments (but not flag) and, unless a fault is armed, installs the
 * describe callback that submit uses. That callback joins the clients, instance, set and app type
 * with the data path read at submission time.
 */
#include "jobmgr/KYRstRequest.h"

#include "jobmgr/standin/KYJobReqImpl.h"
#include "sim/Simulation.h"

const char* const DefaultBackupSetName = "defaultBackupSet";
const char* const DefaultDummyBackupSetName = "DummyBackupSet";
const char* const DefaultSAPInstanceName = "DefaultSAPInstance";
const char* const DefaultOracleInstanceName = "DefaultInstanceName";

KYRstRequest::KYRstRequest() {}

KYRstRequest::~KYRstRequest() {}

bool KYRstRequest::initThirdParty2(const std::string& vhName, const std::string& srcClient,
                                   const std::string& dstClient, const std::string& instance,
                                   const std::string& backupSet, KYAppType appType, bool flag)
{
    if (sim::Hit(sim::call::KYRstRequest::initThirdParty2,
                 {vhName, srcClient, dstClient, instance, backupSet, std::to_string(appType)}))
        return false;
    Impl& impl = Impl::Of(*this);
    const std::string subject =
        "restore " + srcClient + " -> " + dstClient + " " + instance + " " + backupSet + " " + std::to_string(appType);
    // The callback captures impl by reference, so the request must outlive any call to describe.
    impl.describe = [&impl, subject] { return subject + impl.DataPathText(); };
    return true;
}

void KYRstRequest::setDataPathOption(const DataPathOption& dataPath) { Impl::Of(*this).dataPath = dataPath; }
