#pragma once

#include "msg/CNMessageBase.h"

namespace KyEntities {

// An operating-system user as the Varnhub server's messages name it (20/0).
class UserEntity : public CNMessageBase {
public:
    static const uint32_t c_class = 20;
    static const uint32_t c_number = 0;
    static const uint32_t c_classCheck = 0x14b50e20;
    static const uint32_t c_userNameField = 1, c_userNameTag = 1, c_userNameCheck = 0x4e2af3;

    UserEntity() : CNMessageBase(c_class, c_number) {}
    ~UserEntity() override = default;
};

}  // namespace KyEntities
