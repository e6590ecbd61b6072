#pragma once

#include "msg/CNMessageBase.h"

namespace Tav {

// The redirected datafile paths of a restore job as the Varnhub server answers
// them (22/208): an error code and one Tav::OracleDB2DatafilePath per datafile.
class OracleDB2DatabasePaths : public CNMessageBase {
public:
    static const uint32_t c_class = 22;
    static const uint32_t c_number = 208;
    static const uint32_t c_classCheck = 0x163ba6bd;
    static const uint32_t c_errorField = 6, c_errorTag = 12, c_errorCheck = 0xc470f2;
    static const uint32_t c_pathsField = 4, c_pathsTag = 7, c_pathsCheck = 0x4d0101;

    OracleDB2DatabasePaths() : CNMessageBase(c_class, c_number) {}
    ~OracleDB2DatabasePaths() override = default;
};

}  // namespace Tav
