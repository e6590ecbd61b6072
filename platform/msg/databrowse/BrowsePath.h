/*
 * Declares the browse-path message (class 100, number 3) with a single path field at field and tag
 * 1; the constructor passes class and number to CNMessageBase.
 */
#pragma once

#include "msg/CNMessageBase.h"

namespace databrowse {

// One path of a browse request (100/3).
class BrowsePath : public CNMessageBase {
public:
    static const uint32_t c_class = 100;
    static const uint32_t c_number = 3;
    static const uint32_t c_classCheck = 0x640305ef;
    static const uint32_t c_pathField = 1, c_pathTag = 1, c_pathCheck = 0x346425;

    BrowsePath() : CNMessageBase(c_class, c_number) {}
    ~BrowsePath() override = default;
};

}  // namespace databrowse
