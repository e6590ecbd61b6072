#pragma once

#include "msg/CNMessageBase.h"

namespace KyEntities {

// A subclient as the Varnhub server's messages name it (18/10).
class SubclientEntity : public CNMessageBase {
public:
    static const uint32_t c_class = 18;
    static const uint32_t c_number = 10;
    static const uint32_t c_classCheck = 0x12c5510a;
    static const uint32_t c_subclientIdField = 0, c_subclientIdTag = 0, c_subclientIdCheck = 0x6d09e2;

    SubclientEntity() : CNMessageBase(c_class, c_number) {}
    ~SubclientEntity() override = default;
};

}  // namespace KyEntities
