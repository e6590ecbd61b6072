#pragma once

#include <cstdint>

// Information of a job request.
class KYRequestInfo {
public:
    KYRequestInfo() : m_mType(0) {}
    virtual ~KYRequestInfo() {}

    void setMType(int32_t mType) { m_mType = mType; }

protected:
    int32_t m_mType;
};
