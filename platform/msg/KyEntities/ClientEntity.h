/*
 * Declares the client message (class 18, number 4) as constants only: each field has a field
 * number, tag and check value, and the constructor passes class and number to CNMessageBase.
 */
#pragma once

#include "msg/CNMessageBase.h"

namespace KyEntities {

// A client as the Varnhub server's messages name it (18/4).
class ClientEntity : public CNMessageBase {
public:
    static const uint32_t c_class = 18;
    static const uint32_t c_number = 4;
    static const uint32_t c_classCheck = 0x12e0a404;
    static const uint32_t c_clientNameField = 1, c_clientNameTag = 1, c_clientNameCheck = 0x2f61c8;
    // Field 2 uses tag 5, so the tag constant must be passed, not the field number.
    static const uint32_t c_hostNameMangledField = 2, c_hostNameMangledTag = 5, c_hostNameMangledCheck = 0x0b93d7;
    static const uint32_t c_clientIdField = 0, c_clientIdTag = 0, c_clientIdCheck = 0x71c2a5;

    ClientEntity() : CNMessageBase(c_class, c_number) {}
    ~ClientEntity() override = default;
};

}  // namespace KyEntities
