/*
 * Shared error reporting for the application manager's adapters, and the active-application lookup
 * they inherit. An armed simulated failure for the call name is checked first; it records an error
 * text and answers a negative value. Without one, the simulated application manager's instance
 * records are searched.
 */
#include "appmgr/AdaptersBase.h"

#include <climits>

#include "appmgr/KYAppType.h"
#include "appmgr/standin/AppMgrSupport.h"
#include "sim/CallNames.h"
#include "sim/SimAppManager.h"
#include "sim/Simulation.h"
#include "util/CXqError.h"
#include "util/FXErrorUtil.h"

void AppMgrSetError(CXqError* err, const char* signature, const std::string& text)
{
    // A null err makes this a no-op.
    if (err)
        *err = FXErrorUtil::ErrorErrNo(FXCodeLocation(__FILE__, signature, __LINE__), -1, "%s", text.c_str());
}

void AppMgrSetAdapterError(std::string& errorText, CXqError* err, const std::string& text)
{
    errorText = text;
    AppMgrSetError(err, "AdaptersBase", text);
}

// An armed negative answer that fits an int is kept, e.g. -5 stays -5. Zero, positive values and
// values below INT_MIN become -1, so a failed query never answers 0 or 1.
int AppMgrFailedAnswer(long long armed) { return armed < 0 && armed >= INT_MIN ? static_cast<int>(armed) : -1; }

int AdaptersBase::getActiveApplicationInfo(uint64_t clientId, const std::string& instanceName, uint64_t& appType,
                                           uint64_t& instanceId, CXqError* err)
{
    long long armed = -1;
    if (sim::Hit(sim::call::AdaptersBase::getActiveApplicationInfo, {std::to_string(clientId), instanceName}, &armed)) {
        AppMgrSetAdapterError(m_errorText, err, "active application query failed");
        return AppMgrFailedAnswer(armed);
    }
    // The server's active application of a name: an instance record marked "active".
    for (int type : {KY_APPTYPE_ORACLE, KY_APPTYPE_SAP_ORACLE, KY_APPTYPE_ORACLE_RAC, KY_APPTYPE_MYSQL}) {
        const sim::SimInstance* found = sim::AppMgr().FindInstanceByName(clientId, type, instanceName);
        bool active = false;
        // props.at is reached only once count has found the key. A value that does not parse, or
        // parses as false, moves on to the next type.
        if (found && found->props.count("active") && sim::ParseBool(found->props.at("active"), active) && active) {
            appType = static_cast<uint64_t>(found->appType);
            instanceId = static_cast<uint64_t>(found->id);
            return 0;
        }
    }
    return 1;
}
