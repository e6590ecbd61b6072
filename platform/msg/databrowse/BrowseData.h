#pragma once

#include "msg/CNMessageBase.h"

namespace databrowse {

// One item of a browse response (100/99): its index path and the dependency
// list the index keeps beside it.
class BrowseData : public CNMessageBase {
public:
    static const uint32_t c_class = 100;
    static const uint32_t c_number = 99;
    static const uint32_t c_classCheck = 0x64fd9174;
    static const uint32_t c_pathField = 7, c_pathTag = 13, c_pathCheck = 0x346425;
    static const uint32_t c_depsField = 8, c_depsTag = 14, c_depsCheck = 0x5d0e41;

    BrowseData() : CNMessageBase(c_class, c_number) {}
    ~BrowseData() override = default;
};

}  // namespace databrowse
