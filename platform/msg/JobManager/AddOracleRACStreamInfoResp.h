#pragma once

#include "msg/CNMessageBase.h"

namespace JobManager {

// The answer to a refused stream reservation (21/193): field 1 holds the error.
class AddOracleRACStreamInfoResp : public CNMessageBase {
public:
    static const uint32_t c_class = 21;
    static const uint32_t c_number = 193;
    static const uint32_t c_classCheck = 0x150d44a8;
    static const uint32_t c_errorField = 1, c_errorTag = 1, c_errorCheck = 0x58c1e2;

    AddOracleRACStreamInfoResp() : CNMessageBase(c_class, c_number) {}
    ~AddOracleRACStreamInfoResp() override = default;
};

}  // namespace JobManager
