/*
 * Declares the instance message (class 18, number 8) as constants for the client id, app type and
 * instance id; the constructor hands class and number to CNMessageBase.
 */
#pragma once

#include "msg/CNMessageBase.h"

namespace KyEntities {

// An instance as the Varnhub server's messages name it (18/8).
class InstanceEntity : public CNMessageBase {
public:
    static const uint32_t c_class = 18;
    static const uint32_t c_number = 8;
    static const uint32_t c_classCheck = 0x12d3b808;
    // Field numbers and tags differ here (7 and 19, 4 and 10), so each field must be addressed by
    // its own tag constant.
    static const uint32_t c_clientIdField = 7, c_clientIdTag = 19, c_clientIdCheck = 0x3ac0f1;
    static const uint32_t c_appTypeField = 4, c_appTypeTag = 10, c_appTypeCheck = 0x58e27d;
    static const uint32_t c_instanceIdField = 0, c_instanceIdTag = 0, c_instanceIdCheck = 0x1294ab;

    InstanceEntity() : CNMessageBase(c_class, c_number) {}
    ~InstanceEntity() override = default;
};

}  // namespace KyEntities
