/*
 * Records backup requests and their information with the simulation. Each setter and init first
 * reports its call through sim::Hit, and when a fault is armed it returns false without changing
 * state. init stores a describe callback in the request's Impl, and submit calls it later, so the
 * recorded submission shows the level, message type and data path as they stand at submission, not
 * at init.
 */
#include "jobmgr/KYBkpRequest.h"

#include "appmgr/KYApplication.h"
#include "appmgr/standin/KYApplicationImpl.h"
#include "jobmgr/standin/KYBkpRequestInfoImpl.h"
#include "jobmgr/standin/KYJobReqImpl.h"
#include "sim/Simulation.h"

KYBkpRequestInfo::KYBkpRequestInfo() : m_impl(new Impl) {}

KYBkpRequestInfo::~KYBkpRequestInfo() = default;

bool KYBkpRequestInfo::setBkpLevel(int32_t level)
{
    if (sim::Hit(sim::call::KYBkpRequestInfo::setBkpLevel, {std::to_string(level)}))
        return false;
    m_impl->bkpLevel = level;
    return true;
}

bool KYBkpRequestInfo::addTargetCopy(int32_t copy)
{
    if (sim::Hit(sim::call::KYBkpRequestInfo::addTargetCopy, {std::to_string(copy)}))
        return false;
    // This overwrites rather than adds, so only the last copy given is kept.
    m_impl->targetCopy = copy;
    return true;
}

bool KYBkpRequest::init(const std::string& vhName, const KYApplication& application, int32_t value1,
                        int32_t initiatedFrom, int32_t value3, int32_t platformType)
{
    // The application is identified as its fendral id and subclient id joined by a colon, e.g.
    // 12:3; this text is both recorded now and captured by the describe callback.
    const std::string appIdText = std::to_string(KYApplication::Impl::Of(application).m_fendralId) + ":" +
                                  std::to_string(KYApplication::Impl::Of(application).m_subclientId);
    if (sim::Hit(sim::call::KYBkpRequest::init,
                 {vhName, appIdText, std::to_string(initiatedFrom), std::to_string(platformType)}))
        return false;
    // The level and message type are read when the request is submitted.
    Impl& impl = Impl::Of(*this);
    // The callback captures this and a reference to impl, so the request must outlive any call to
    // describe.
    impl.describe = [this, &impl, appIdText] {
        return "backup " + appIdText + " level " + std::to_string(KYBkpRequestInfo::Impl::BkpLevel(m_info)) +
               " mType " + std::to_string(KYBkpRequestInfo::Impl::MType(m_info)) + impl.DataPathText();
    };
    return true;
}

void KYBkpRequest::setDataPathOption(const DataPathOption& dataPath) { Impl::Of(*this).dataPath = dataPath; }
