#pragma once

#include <cstdint>

// Base of the Oracle information library's clients.
class OraInfoBase {
public:
    enum : int32_t { eConnectAsSysBackup = 2, eConnectAsNormalUser = 3 };

    OraInfoBase() : m_connectMode(0), m_oraErrCode(0) {}
    virtual ~OraInfoBase() {}

    int64_t GetOraErrCode() const { return m_oraErrCode; }
    void connectAsSysBackup() { m_connectMode = eConnectAsSysBackup; }
    void connectAsNormalUser() { m_connectMode = eConnectAsNormalUser; }
    int32_t GetConnectMode() const { return m_connectMode; }

protected:
    int32_t m_connectMode;
    int64_t m_oraErrCode;
};
