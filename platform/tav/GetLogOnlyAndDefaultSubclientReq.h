#pragma once

#include "msg/CNMessageBase.h"

namespace Tav {

// Asks the Varnhub server for an instance's log-only (OSC) and default
// subclients (22/284): field 1 holds a KyEntities::InstanceEntity.
class GetLogOnlyAndDefaultSubclientReq : public CNMessageBase {
public:
    static const uint32_t c_class = 22;
    static const uint32_t c_number = 284;
    static const uint32_t c_classCheck = 0x16e4811c;
    static const uint32_t c_instanceField = 1, c_instanceTag = 1, c_instanceCheck = 0x22d6b0;

    GetLogOnlyAndDefaultSubclientReq() : CNMessageBase(c_class, c_number) {}
    ~GetLogOnlyAndDefaultSubclientReq() override = default;
};

}  // namespace Tav
