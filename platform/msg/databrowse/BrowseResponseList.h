#pragma once

#include "msg/CNMessageBase.h"

namespace databrowse {

// The answer of an indexing-version-2 browse (100/102): a list of
// databrowse::BrowseResponse.
class BrowseResponseList : public CNMessageBase {
public:
    static const uint32_t c_class = 100;
    static const uint32_t c_number = 102;
    static const uint32_t c_classCheck = 0x64626849;
    static const uint32_t c_responsesField = 1, c_responsesTag = 1, c_responsesCheck = 0x79a8e8;

    BrowseResponseList() : CNMessageBase(c_class, c_number) {}
    ~BrowseResponseList() override = default;
};

}  // namespace databrowse
