#pragma once

#include "msg/CNMessageBase.h"

namespace JobManager {

// The job manager's grant for a RAC job and phase (21/39): field 2 lists
// OracleRACStreamInfo entries; field 1 holds the error of a failed query.
class GetOracleRACStreamInfoResp : public CNMessageBase {
public:
    static const uint32_t c_class = 21;
    static const uint32_t c_number = 39;
    static const uint32_t c_classCheck = 0x15b6f390;
    static const uint32_t c_errorField = 1, c_errorTag = 1, c_errorCheck = 0x1c7d0a;
    static const uint32_t c_entriesField = 2, c_entriesTag = 2, c_entriesCheck = 0xe93b58;

    GetOracleRACStreamInfoResp() : CNMessageBase(c_class, c_number) {}
    ~GetOracleRACStreamInfoResp() override = default;
};

}  // namespace JobManager
