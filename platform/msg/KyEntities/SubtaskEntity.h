#pragma once

#include "msg/CNMessageBase.h"

namespace KyEntities {

// A sub-task of a job as the Varnhub server's messages name it (18/44).
class SubtaskEntity : public CNMessageBase {
public:
    static const uint32_t c_class = 18;
    static const uint32_t c_number = 44;
    static const uint32_t c_classCheck = 0x12f1c32c;
    static const uint32_t c_taskIdField = 3, c_taskIdTag = 6, c_taskIdCheck = 0x3d8e17;

    SubtaskEntity() : CNMessageBase(c_class, c_number) {}
    ~SubtaskEntity() override = default;
};

}  // namespace KyEntities
