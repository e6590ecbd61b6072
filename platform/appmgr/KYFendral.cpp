/*
 * Reads the number of a Fendral record by its id, failing when a fault is armed for the call or no
 * record has it.
 */
#include "appmgr/KYFendral.h"

#include <string>

#include "appmgr/standin/AppMgrSupport.h"
#include "sim/SimAppManager.h"
#include "sim/Simulation.h"

struct KYFendral::Impl {
    long long m_fendralId;
};

KYFendral::KYFendral(long long fendralId) : m_impl(new Impl{fendralId}) {}

KYFendral::~KYFendral() = default;

int KYFendral::getFendralNumber(uint64_t& number, CXqError* err) const
{
    uint64_t found = 0;
    if (sim::Hit(sim::call::KYFendral::getFendralNumber, {std::to_string(m_impl->m_fendralId)}) ||
        !sim::AppMgr().FendralNumber(m_impl->m_fendralId, found)) {
        AppMgrSetError(err, "KYFendral::getFendralNumber", "Fendral not found");
        return -1;
    }
    // The answer goes through the local found, so FendralNumber never writes the caller's variable
    // on failure.
    number = found;
    return 0;
}
