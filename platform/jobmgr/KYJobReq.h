#pragma once

#include <cstdint>
#include <string>

typedef int32_t KYJobSubmitError;

// Base of the job manager's job requests. The user token is kept for the
// submission only; it is never logged or recorded.
class KYJobReq {
public:
    KYJobReq() : m_lastError(0), m_jobId(0) {}
    virtual ~KYJobReq() {}

    KYJobSubmitError getLastError() const { return m_lastError; }
    // The job manager's text of the last refusal, or null when it gave none.
    const char* getLastErrorStr() const { return m_lastErrorText.empty() ? nullptr : m_lastErrorText.c_str(); }
    void setUserToken(std::string token) { m_userToken = std::move(token); }
    bool HasUserToken() const { return !m_userToken.empty(); }

    // Hands the request to the job manager; true when it took it. The job's
    // id (0 when none was given) and job-manager token are then set.
    bool submit();
    int64_t getJobID() const { return m_jobId; }
    const std::string& getJobToken() const { return m_jobToken; }

protected:
    const std::string& UserToken() const { return m_userToken; }
    // What the recorded submission says of the request (no secrets).
    virtual std::string Describe() const { return std::string(); }

    std::string m_userToken;
    KYJobSubmitError m_lastError;
    std::string m_lastErrorText;
    int64_t m_jobId;
    std::string m_jobToken;
};
