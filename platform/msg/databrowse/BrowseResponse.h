#pragma once

#include "msg/CNMessageBase.h"

namespace databrowse {

// One response of a browse answer (100/101): its type (0 usable) and, inside
// a result sub-message (100/98), the list of databrowse::BrowseData items.
class BrowseResponse : public CNMessageBase {
public:
    static const uint32_t c_class = 100;
    static const uint32_t c_number = 101;
    static const uint32_t c_classCheck = 0x646bc10b;
    static const uint32_t c_typeField = 1, c_typeTag = 1, c_typeCheck = 0xaaf72a;
    static const uint32_t c_resultField = 6, c_resultTag = 9, c_resultCheck = 0x2fcb47;

    struct Result {
        static const uint32_t c_class = 100, c_number = 98, c_classCheck = 0x64fb1f67;
        static const uint32_t c_itemsField = 3, c_itemsTag = 6, c_itemsCheck = 0xf0da7b;
    };

    BrowseResponse() : CNMessageBase(c_class, c_number) {}
    ~BrowseResponse() override = default;
};

}  // namespace databrowse
