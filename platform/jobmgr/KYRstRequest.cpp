#include "jobmgr/KYRstRequest.h"

#include "sim/Simulation.h"

const char* const DefaultBackupSetName = "defaultBackupSet";
const char* const DefaultDummyBackupSetName = "DummyBackupSet";
const char* const DefaultSAPInstanceName = "DefaultSAPInstance";
const char* const DefaultOracleInstanceName = "DefaultInstanceName";

bool KYRstRequest::initThirdParty2(const std::string& vhName, const std::string& srcClient,
                                   const std::string& dstClient, const std::string& instance,
                                   const std::string& backupSet, KYAppType appType, bool flag)
{
    if (sim::Hit(sim::call::KYRstRequest::initThirdParty2,
                 {vhName, srcClient, dstClient, instance, backupSet, std::to_string(appType)}))
        return false;
    m_vhName = vhName;
    m_srcClient = srcClient;
    m_dstClient = dstClient;
    m_instance = instance;
    m_backupSet = backupSet;
    m_appType = appType;
    return true;
}

std::string KYRstRequest::Describe() const
{
    return "restore " + m_srcClient + " -> " + m_dstClient + " " + m_instance + " " + m_backupSet + " " +
           std::to_string(m_appType) + (m_dataPath.m_valid ? " datapath " + m_dataPath.m_storagePolicy : "");
}
