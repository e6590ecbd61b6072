#pragma once

#include "msg/CNMessageBase.h"

namespace JobManager {

// The stream reservation of a RAC job (21/167): field 1 lists OracleRACStreamInfo entries.
class AddOracleRACStreamInfoReq : public CNMessageBase {
public:
    static const uint32_t c_class = 21;
    static const uint32_t c_number = 167;
    static const uint32_t c_classCheck = 0x15e0b7c9;
    static const uint32_t c_entriesField = 1, c_entriesTag = 1, c_entriesCheck = 0x3fa86d;

    AddOracleRACStreamInfoReq() : CNMessageBase(c_class, c_number) {}
    ~AddOracleRACStreamInfoReq() override = default;
};

}  // namespace JobManager
