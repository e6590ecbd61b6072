#pragma once

#include "msg/CNMessageBase.h"

namespace TMMsg {

// One pluggable database of a PDB clone as the restore task describes it (12/521).
class OracleObjectRenameInfo : public CNMessageBase {
public:
    static const uint32_t c_class = 12;
    static const uint32_t c_number = 521;
    static const uint32_t c_classCheck = 0xc3b2f69;
    static const uint32_t c_valueTag = 1, c_valueCheck = 0x368f3a;
    static const uint32_t c_firstField = 2, c_firstTag = 2, c_firstCheck = 0x26146c;
    static const uint32_t c_secondField = 3, c_secondTag = 6, c_secondCheck = 0xf8c84b;
    static const uint32_t c_thirdField = 4, c_thirdTag = 10, c_thirdCheck = 0x90b5e7;

    OracleObjectRenameInfo() : CNMessageBase(c_class, c_number) {}
    ~OracleObjectRenameInfo() override = default;
};

}  // namespace TMMsg
