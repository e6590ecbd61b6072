#pragma once

#include "msg/CNMessageBase.h"

namespace Indexing {

// One backup cycle of an indexing-version-1 browse request (48/12).
class BackupCycle : public CNMessageBase {
public:
    static const uint32_t c_class = 48;
    static const uint32_t c_number = 12;

    BackupCycle() : CNMessageBase(c_class, c_number) {}
    ~BackupCycle() override = default;
};

}  // namespace Indexing
