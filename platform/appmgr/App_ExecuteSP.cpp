/*
 * Runs a stored procedure by id. An armed failure answers first. Otherwise a procedure registered
 * with the simulated application manager runs, and failing that a built-in server procedure. Any
 * nonzero result records an error text.
 */
#include "appmgr/App_ExecuteSP.h"

#include "appmgr/standin/AppMgrSupport.h"
#include "appmgr/standin/ServerProcedures.h"
#include "sim/SimAppManager.h"
#include "sim/Simulation.h"

int App_ExecuteSP::executeStoredProcedure(unsigned int requestId, const std::string& request, std::string& answer,
                                          CXqError* err)
{
    long long armed = -1;
    if (sim::Hit(sim::call::App_ExecuteSP::executeStoredProcedure, {sim::Hex(requestId), request}, &armed)) {
        AppMgrSetAdapterError(m_errorText, err, "stored procedure failed");
        // An armed value of 0 would read as success, so it becomes -1.
        return armed != 0 ? static_cast<int>(armed) : -1;
    }
    int result = -1;
    if (const sim::SimAppManager::StoredProcedure* procedure = sim::AppMgr().FindStoredProcedure(requestId)) {
        result = (*procedure)(request, answer);
    } else if (!serverprocedure::Run(requestId, request, answer, result)) {
        AppMgrSetAdapterError(m_errorText, err, "no stored procedure " + sim::Hex(requestId));
        return -1;
    }
    if (result != 0)
        AppMgrSetAdapterError(m_errorText, err, "stored procedure " + sim::Hex(requestId) + " failed");
    return result;
}
