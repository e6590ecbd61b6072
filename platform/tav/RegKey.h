/*
 * Declares the name/value message that TavBackup::fetchRegKeys reads the asked names from and
 * builds its answer entries with.
 */
#pragma once

#include "msg/CNMessageBase.h"

namespace Tav {

// One configuration value exchanged with the Varnhub server (22/273).
class RegKey : public CNMessageBase {
public:
    static const uint32_t c_class = 22;
    static const uint32_t c_number = 273;
    static const uint32_t c_classCheck = 0x16aca14b;
    static const uint32_t c_nameField = 1, c_nameTag = 1, c_nameCheck = 0x337a8b;
    // The value's field and tag differ (2 and 5); fetchRegKeys leaves field 2 unset for a name
    // that has no value.
    static const uint32_t c_valueField = 2, c_valueTag = 5, c_valueCheck = 0xac9171;

    RegKey() : CNMessageBase(c_class, c_number) {}
    RegKey(const RegKey& other) : CNMessageBase(other) {}
    RegKey& operator=(const RegKey&) = default;
    ~RegKey() override = default;
};

}  // namespace Tav
