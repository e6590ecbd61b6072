/*
 * Declares the message for one redirected datafile entry, with the field, tag and check constants
 * passed to the CNMessageBase accessors.
 */
#pragma once

#include "msg/CNMessageBase.h"

namespace Tav {

// One redirected datafile (22/209): its path flags and destination path.
class OracleDB2DatafilePath : public CNMessageBase {
public:
    static const uint32_t c_class = 22;
    static const uint32_t c_number = 209;
    static const uint32_t c_classCheck = 0x16b609a1;
    static const uint32_t c_flagsField = 14, c_flagsTag = 14, c_flagsCheck = 0x3d275b;
    // Field 2 and tag 5 differ; callers pass both as given.
    static const uint32_t c_destPathField = 2, c_destPathTag = 5, c_destPathCheck = 0xb4f38a;

    OracleDB2DatafilePath() : CNMessageBase(c_class, c_number) {}
    ~OracleDB2DatafilePath() override = default;
};

}  // namespace Tav
