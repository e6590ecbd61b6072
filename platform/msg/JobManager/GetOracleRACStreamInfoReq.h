#pragma once

#include "msg/CNMessageBase.h"

namespace JobManager {

// Asks which RAC nodes the job manager granted streams to (21/82).
class GetOracleRACStreamInfoReq : public CNMessageBase {
public:
    static const uint32_t c_class = 21;
    static const uint32_t c_number = 82;
    static const uint32_t c_classCheck = 0x1573e02b;
    static const uint32_t c_jobField = 1, c_jobTag = 1, c_jobCheck = 0x2d91c5;
    static const uint32_t c_kindField = 2, c_kindTag = 2, c_kindCheck = 0x8e4a17;     // always 2
    static const uint32_t c_phaseField = 3, c_phaseTag = 3, c_phaseCheck = 0xa0763e;  // 1 data, 0 log

    GetOracleRACStreamInfoReq() : CNMessageBase(c_class, c_number) {}
    ~GetOracleRACStreamInfoReq() override = default;
};

}  // namespace JobManager
