#pragma once

#include "msg/CNMessageBase.h"

namespace Tav {

// The Varnhub server's answer to GetLogOnlyAndDefaultSubclientReq (22/285):
// field 1 lists Tav::LogOnlyAndDefaultSubclient entries.
class GetLogOnlyAndDefaultSubclientResp : public CNMessageBase {
public:
    static const uint32_t c_class = 22;
    static const uint32_t c_number = 285;
    static const uint32_t c_classCheck = 0x16e4811d;
    static const uint32_t c_entriesField = 1, c_entriesTag = 1, c_entriesCheck = 0x47f1c9;

    GetLogOnlyAndDefaultSubclientResp() : CNMessageBase(c_class, c_number) {}
    ~GetLogOnlyAndDefaultSubclientResp() override = default;
};

// One entry of the answer: two KyEntities::SubclientEntity, the log-only (OSC)
// subclient and the default subclient; an id of 0 means none.
class LogOnlyAndDefaultSubclient : public CNMessageBase {
public:
    static const uint32_t c_class = 22;
    static const uint32_t c_number = 286;
    static const uint32_t c_classCheck = 0x16e4811e;
    static const uint32_t c_logOnlyField = 3, c_logOnlyTag = 3, c_logOnlyCheck = 0x5b3a08;
    static const uint32_t c_defaultField = 4, c_defaultTag = 4, c_defaultCheck = 0x13cd6f;

    LogOnlyAndDefaultSubclient() : CNMessageBase(c_class, c_number) {}
    ~LogOnlyAndDefaultSubclient() override = default;
};

}  // namespace Tav
