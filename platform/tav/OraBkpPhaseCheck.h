#pragma once

#include "msg/CNMessageBase.h"

namespace Tav {

// Asks the Varnhub server whether a backup phase is to be skipped (22/261).
// Fields 1-5 (tags 1-5) are the request, field 6 (tag 6) the reply.
class OraBkpPhaseCheck : public CNMessageBase {
public:
    static const uint32_t c_class = 22;
    static const uint32_t c_number = 261;
    static const uint32_t c_classCheck = 0x1691aad6;
    static const uint32_t c_phaseField = 1, c_phaseTag = 1, c_phaseCheck = 0x5b097b;  // 4 data, 5 logs
    static const uint32_t c_subclientField = 2, c_subclientTag = 2, c_subclientCheck = 0xa4b486;
    static const uint32_t c_jobField = 3, c_jobTag = 3, c_jobCheck = 0x9a9b8;
    static const uint32_t c_instanceField = 4, c_instanceTag = 4, c_instanceCheck = 0xc3cc90;
    static const uint32_t c_kindField = 5, c_kindTag = 5, c_kindCheck = 0xbc38bb;  // 3 snapshot, 1 other
    static const uint32_t c_skipField = 6, c_skipTag = 6, c_skipCheck = 0xcb3c;    // not 0: skip

    OraBkpPhaseCheck() : CNMessageBase(c_class, c_number) {}
    ~OraBkpPhaseCheck() override = default;
};

}  // namespace Tav
