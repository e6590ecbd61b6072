#pragma once

#include <cstdint>
#include <string>

// The job manager's answers to job requests that agents submit themselves:
// the id of each accepted job (counting up from the next id) and the
// job-manager token it hands out. A refused submission is a fault armed on
// KYJobReq::submit, whose answer is the request's last error; the text the
// job manager gives with a refusal is its own number's unless a test names one.
//
// Scenario section: [jobrequests] nextJobId = <id>, jobToken = <text>
namespace sim {

class SimJobRequests {
public:
    static const int64_t c_firstJobId = 9001;

    static SimJobRequests& Get();

    // The id the next accepted request gets; 0 makes the job manager answer
    // success without a job.
    SimJobRequests& SetNextJobId(int64_t id);
    SimJobRequests& SetJobToken(const std::string& token);
    // The text that comes with the next refusals (empty: the number's own).
    SimJobRequests& SetRefusalText(const std::string& text);
    const std::string& RefusalText() const { return m_refusalText; }
    int64_t TakeJobId();
    const std::string& JobToken() const { return m_jobToken; }

    void Reset();

private:
    SimJobRequests();
    int64_t m_nextJobId;
    std::string m_jobToken;
    std::string m_refusalText;
};

inline SimJobRequests& JobRequests() { return SimJobRequests::Get(); }

}  // namespace sim
