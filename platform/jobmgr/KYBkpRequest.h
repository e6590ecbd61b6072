#pragma once

#include <cstdint>

#include "jobmgr/KYBkpRequestInfo.h"
#include "jobmgr/KYJobReq.h"

// A backup job request.
class KYBkpRequest : public KYJobReq {
public:
    KYBkpRequest() : m_value(0) { setUserToken(""); }
    ~KYBkpRequest() override {}

    KYBkpRequestInfo& RequestInfo() { return m_info; }

protected:
    KYBkpRequestInfo m_info;
    int64_t m_value;
};
