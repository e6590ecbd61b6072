/*
 * Hands out the job ids and token that simulated job submissions receive, seeded from a
 * [jobrequests] section or the setters, with the refusal text kept alongside. Reset, run through
 * the simulation's hook, restores the defaults.
 */
#include "sim/SimJobRequests.h"

#include "sim/Simulation.h"

namespace sim {

namespace {

const char* const c_defaultJobToken = "jm-token";

// Scenario sections must be known before the first scenario is loaded.
const bool g_registered = (SimJobRequests::Get(), true);

}  // namespace

SimJobRequests& SimJobRequests::Get()
{
    static SimJobRequests* instance = new SimJobRequests();  // never destroyed: its hooks stay registered
    return *instance;
}

SimJobRequests::SimJobRequests() : m_nextJobId(c_firstJobId), m_jobToken(c_defaultJobToken)
{
    Simulation::Get().RegisterModule([this] { Reset(); },
                                     {{"jobrequests", {"nextJobId", "jobToken"}, [this](const Section& v) {
                                           // Every occurrence shares the empty key text. A field
                                           // the section omits defaults to the value already set,
                                           // so it stays unchanged.
                                           if (!v.Once("", "", "this section"))
                                               return;
                                           SetNextJobId(v.Id("nextJobId", m_nextJobId));
                                           SetJobToken(v.Text("jobToken", m_jobToken));
                                       }}});
}

SimJobRequests& SimJobRequests::SetNextJobId(int64_t id)
{
    m_nextJobId = id;
    return *this;
}

SimJobRequests& SimJobRequests::SetJobToken(const std::string& token)
{
    m_jobToken = token;
    return *this;
}

SimJobRequests& SimJobRequests::SetRefusalText(const std::string& text)
{
    m_refusalText = text;
    return *this;
}

int64_t SimJobRequests::TakeJobId()
{
    const int64_t id = m_nextJobId;
    // Zero is never advanced: from 9001 the calls return 9001, 9002 and so on, but once the next
    // id is set to 0, every call returns 0.
    if (m_nextJobId != 0)
        ++m_nextJobId;
    return id;
}

void SimJobRequests::Reset()
{
    m_nextJobId = c_firstJobId;
    m_jobToken = c_defaultJobToken;
    m_refusalText.clear();
}

}  // namespace sim
