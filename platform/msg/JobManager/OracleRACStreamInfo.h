#pragma once

#include "msg/CNMessageBase.h"

namespace JobManager {

// One RAC node's stream reservation for a job (21/128): what the agent asks for
// (fields 5 and 7) and what the job manager granted (fields 6 and 8).
class OracleRACStreamInfo : public CNMessageBase {
public:
    static const uint32_t c_class = 21;
    static const uint32_t c_number = 128;
    static const uint32_t c_classCheck = 0x15c31a52;
    static const uint32_t c_jobField = 1, c_jobTag = 1, c_jobCheck = 0x4e21d3;
    static const uint32_t c_instanceField = 3, c_instanceTag = 3, c_instanceCheck = 0x91b07c;
    static const uint32_t c_clientField = 4, c_clientTag = 4, c_clientCheck = 0x2a6f18;
    static const uint32_t c_dataAskedField = 5, c_dataAskedTag = 5, c_dataAskedCheck = 0xd350e6;
    static const uint32_t c_dataGrantedField = 6, c_dataGrantedTag = 6, c_dataGrantedCheck = 0x7c19a4;
    static const uint32_t c_logAskedField = 7, c_logAskedTag = 7, c_logAskedCheck = 0x0be873;
    static const uint32_t c_logGrantedField = 8, c_logGrantedTag = 8, c_logGrantedCheck = 0x66a2f1;

    OracleRACStreamInfo() : CNMessageBase(c_class, c_number) {}
    ~OracleRACStreamInfo() override = default;
};

}  // namespace JobManager
