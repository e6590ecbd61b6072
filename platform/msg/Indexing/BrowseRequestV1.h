#pragma once

#include "msg/CNMessageBase.h"

namespace Indexing {

// The request a browse client holds when indexing version 1 serves a browse
// (48/17; its tag id 0x3052b594): the data mover, the subclient and the cycles.
class BrowseRequestV1 : public CNMessageBase {
public:
    static const uint32_t c_class = 48;
    static const uint32_t c_number = 17;
    static const uint32_t c_classCheck = 0x3052b594;
    static const uint32_t c_hostField = 84, c_hostTag = 138, c_hostCheck = 0x79b86a;
    static const uint32_t c_subclientField = 38, c_subclientTag = 62, c_subclientCheck = 0x41ee2b;
    static const uint32_t c_lastSubclientField = 14, c_lastSubclientTag = 14, c_lastSubclientCheck = 0xe964ca;
    static const uint32_t c_cyclesField = 79, c_cyclesTag = 133, c_cyclesCheck = 0x7a0caf;

    BrowseRequestV1() : CNMessageBase(c_class, c_number) {}
    ~BrowseRequestV1() override = default;
};

}  // namespace Indexing
