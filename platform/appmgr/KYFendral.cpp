#include "appmgr/KYFendral.h"

#include <string>

#include "appmgr/standin/AppMgrSupport.h"
#include "sim/SimAppManager.h"
#include "sim/Simulation.h"

KYFendral::KYFendral(long long fendralId) : m_fendralId(fendralId) {}

int KYFendral::getFendralNumber(uint64_t& number, CXqError* err) const
{
    uint64_t found = 0;
    if (sim::Hit(sim::call::KYFendral::getFendralNumber, {std::to_string(m_fendralId)}) ||
        !sim::AppMgr().FendralNumber(m_fendralId, found)) {
        AppMgrSetError(err, "KYFendral::getFendralNumber", "Fendral not found");
        return -1;
    }
    number = found;
    return 0;
}
