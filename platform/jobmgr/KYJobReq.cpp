/*
 * Submits a job request by recording the text from the subclass's describe callback and whether a
 * user token is set. A refusal stores the armed error code and its text. An acceptance takes the
 * job id and job token from the simulation's job-request state and clears the last error.
 */
#include "jobmgr/KYJobReq.h"

#include "jobmgr/standin/KYJobReqImpl.h"
#include "sim/SimJobRequests.h"
#include "sim/Simulation.h"

KYJobReq::KYJobReq() : m_lastError(0), m_impl(new Impl) {}

KYJobReq::~KYJobReq() = default;

const char* KYJobReq::getLastErrorStr() const
{
    return m_impl->lastErrorText.empty() ? nullptr : m_impl->lastErrorText.c_str();
}

int64_t KYJobReq::getJobID() const { return m_impl->jobId; }

const std::string& KYJobReq::getJobToken() const { return m_impl->jobToken; }

bool KYJobReq::submit()
{
    // The token itself is a secret: only whether one travels is recorded.
    const std::string description = m_impl->describe ? m_impl->describe() : std::string();
    long long answer = -1;
    if (sim::Hit(sim::call::KYJobReq::submit, {description, Impl::HasUserToken(*this) ? "token" : "no token"},
                 &answer)) {
        m_lastError = static_cast<KYJobSubmitError>(answer);
        const std::string& given = sim::JobRequests().RefusalText();
        // When the simulation gives no refusal text, one is built from the code, e.g. "submission
        // refused with error 7".
        m_impl->lastErrorText = given.empty() ? "submission refused with error " + std::to_string(answer) : given;
        return false;
    }
    m_impl->jobId = sim::JobRequests().TakeJobId();
    m_impl->jobToken = sim::JobRequests().JobToken();
    m_lastError = 0;
    m_impl->lastErrorText.clear();
    return true;
}
