#pragma once

#include <cstdint>
#include <string>

#include "jobmgr/DataPathOption.h"
#include "jobmgr/KYBkpRequestInfo.h"
#include "jobmgr/KYJobReq.h"

class KYApplication;

// A backup job request.
class KYBkpRequest : public KYJobReq {
public:
    KYBkpRequest() : m_value(0) { setUserToken(""); }
    ~KYBkpRequest() override {}

    KYBkpRequestInfo& RequestInfo() { return m_info; }

    // Prepares the backup of `application` through the Varnhub server; true
    // when the request can be submitted.
    bool init(const std::string& vhName, const KYApplication& application, int32_t value1, int32_t initiatedFrom,
              int32_t value3, int32_t platformType);
    void setDataPathOption(const DataPathOption& dataPath);

protected:
    KYBkpRequestInfo m_info;
    int64_t m_value;
};
