#include "jobmgr/KYJobReq.h"

#include "sim/SimJobRequests.h"
#include "sim/Simulation.h"

bool KYJobReq::submit()
{
    // The token itself is a secret: only whether one travels is recorded.
    long long answer = -1;
    if (sim::Hit(sim::call::KYJobReq::submit, {Describe(), HasUserToken() ? "token" : "no token"}, &answer)) {
        m_lastError = static_cast<KYJobSubmitError>(answer);
        m_lastErrorText = "submission refused with error " + std::to_string(answer);
        return false;
    }
    m_jobId = sim::JobRequests().TakeJobId();
    m_jobToken = sim::JobRequests().JobToken();
    m_lastError = 0;
    m_lastErrorText.clear();
    return true;
}
