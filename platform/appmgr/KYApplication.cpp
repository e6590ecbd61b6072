/*
 * Binds an application object to a subclient named by "<fendral>:<subclient>" text, checking that
 * the subclient record exists.
 */
#include "appmgr/KYApplication.h"

#include "appmgr/standin/AppMgrSupport.h"
#include "appmgr/standin/KYApplicationImpl.h"
#include "sim/SimAppManager.h"
#include "sim/Simulation.h"

KYApplication::KYApplication() : m_impl(new Impl) {}

KYApplication::~KYApplication() = default;

bool KYApplication::init(const std::string& appIdText, CXqError* err)
{
    if (sim::Hit(sim::call::KYApplication::init, {appIdText})) {
        AppMgrSetError(err, "KYApplication::init", "application lookup failed");
        return false;
    }
    const size_t colon = appIdText.find(':');
    long long fendral = 0;
    long long subclient = 0;
    // Example: "3:17" splits at the first colon into fendral 3 and subclient 17; only the
    // subclient is checked against the records.
    if (colon == std::string::npos || !sim::ParseNumber(appIdText.substr(0, colon), fendral) ||
        !sim::ParseNumber(appIdText.substr(colon + 1), subclient) || !sim::AppMgr().FindSubclient(subclient)) {
        AppMgrSetError(err, "KYApplication::init", "no such application");
        return false;
    }
    // Ids are stored only on success, so a failed init keeps any earlier binding.
    m_impl->m_fendralId = fendral;
    m_impl->m_subclientId = subclient;
    return true;
}
