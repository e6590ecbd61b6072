#pragma once

#include <cstdint>
#include <string>

typedef int32_t KYJobSubmitError;

// Base of the job manager's job requests. The user token is kept for the
// submission only; it is never logged or recorded.
class KYJobReq {
public:
    KYJobReq() : m_lastError(0) {}
    virtual ~KYJobReq() {}

    KYJobSubmitError getLastError() const { return m_lastError; }
    void setUserToken(std::string token) { m_userToken = std::move(token); }
    bool HasUserToken() const { return !m_userToken.empty(); }

protected:
    const std::string& UserToken() const { return m_userToken; }

    std::string m_userToken;
    KYJobSubmitError m_lastError;
};
