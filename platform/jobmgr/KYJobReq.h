#pragma once

#include <cstdint>
#include <memory>
#include <string>

typedef int32_t KYJobSubmitError;

// Base of the job manager's job requests. The user token is kept for the
// submission only; it is never logged or recorded.
class KYJobReq {
public:
    KYJobReq();
    virtual ~KYJobReq();
    KYJobReq(const KYJobReq&) = delete;
    KYJobReq& operator=(const KYJobReq&) = delete;

    KYJobSubmitError getLastError() const { return m_lastError; }
    // The job manager's text of the last refusal, or null when it gave none.
    const char* getLastErrorStr() const;
    void setUserToken(std::string token) { m_userToken = std::move(token); }

    // Hands the request to the job manager; true when it took it. The job's
    // id (0 when none was given) and job-manager token are then set.
    bool submit();
    int64_t getJobID() const;
    const std::string& getJobToken() const;

    // The implementation's own state.
    struct Impl;

protected:
    std::string m_userToken;
    KYJobSubmitError m_lastError;

private:
    std::unique_ptr<Impl> m_impl;
};
