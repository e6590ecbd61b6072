/*
 * Fetches a global parameter by name through a local copy, so a missing parameter or an armed
 * fault leaves value unchanged and returns -1.
 */
#include "appmgr/KYGlobalParam.h"

#include "appmgr/standin/AppMgrSupport.h"
#include "sim/SimAppManager.h"
#include "sim/Simulation.h"

int KYGlobalParam::getProperty(const std::string& name, std::string& value, CXqError* err)
{
    std::string found;
    if (sim::Hit(sim::call::KYGlobalParam::getProperty, {name}) || !sim::AppMgr().GlobalParam(name, found)) {
        AppMgrSetError(err, "KYGlobalParam::getProperty", "no global parameter " + name);
        return -1;
    }
    value = found;
    return 0;
}
