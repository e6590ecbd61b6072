#pragma once

#include "msg/CNMessageBase.h"

namespace Tav {

// The ASM rebalance description of a snapshot clone (22/523). The agent only
// proves that a given text is one and hands the text on.
class ASMMirrorInfo : public CNMessageBase {
public:
    static const uint32_t c_class = 22;
    static const uint32_t c_number = 523;

    ASMMirrorInfo() : CNMessageBase(c_class, c_number) {}
    ~ASMMirrorInfo() override = default;
};

}  // namespace Tav
