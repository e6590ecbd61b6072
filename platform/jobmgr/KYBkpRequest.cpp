#include "jobmgr/KYBkpRequest.h"

#include "appmgr/KYApplication.h"
#include "appmgr/standin/KYApplicationImpl.h"
#include "sim/Simulation.h"

bool KYBkpRequestInfo::setBkpLevel(int32_t level)
{
    if (sim::Hit(sim::call::KYBkpRequestInfo::setBkpLevel, {std::to_string(level)}))
        return false;
    m_bkpLevel = level;
    return true;
}

bool KYBkpRequestInfo::addTargetCopy(int32_t copy)
{
    if (sim::Hit(sim::call::KYBkpRequestInfo::addTargetCopy, {std::to_string(copy)}))
        return false;
    m_targetCopy = copy;
    return true;
}

bool KYBkpRequest::init(const std::string& vhName, const KYApplication& application, int32_t value1,
                        int32_t initiatedFrom, int32_t value3, int32_t platformType)
{
    const std::string appIdText = std::to_string(KYApplication::Impl::Of(application).m_fendralId) + ":" +
                                  std::to_string(KYApplication::Impl::Of(application).m_subclientId);
    if (sim::Hit(sim::call::KYBkpRequest::init,
                 {vhName, appIdText, std::to_string(initiatedFrom), std::to_string(platformType)}))
        return false;
    m_vhName = vhName;
    m_appIdText = appIdText;
    return true;
}

std::string KYBkpRequest::Describe() const
{
    return "backup " + m_appIdText + " level " + std::to_string(m_info.BkpLevel()) + " mType " +
           std::to_string(m_info.getMType()) + (m_dataPath.m_valid ? " datapath " + m_dataPath.m_storagePolicy : "");
}
