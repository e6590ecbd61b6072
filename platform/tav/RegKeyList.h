#pragma once

#include "msg/CNMessageBase.h"

namespace Tav {

// A list of configuration values exchanged with the Varnhub server (22/274):
// field 2 holds Tav::RegKey entries.
class RegKeyList : public CNMessageBase {
public:
    static const uint32_t c_class = 22;
    static const uint32_t c_number = 274;
    static const uint32_t c_classCheck = 0x16b92889;
    static const uint32_t c_keysField = 2, c_keysTag = 5, c_keysCheck = 0x617b9d;

    RegKeyList() : CNMessageBase(c_class, c_number) {}
    ~RegKeyList() override = default;
};

}  // namespace Tav
