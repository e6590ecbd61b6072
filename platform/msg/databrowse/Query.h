/*
 * Declares the wire layout of a browse query, message class 100 number 80: a type field and an
 * entity field that nests an entity sub-message (100/71), whose page field nests a page
 * sub-message (100/6) with three numbered fields. Each field pairs a field number, a tag and a
 * check value.
 */
#pragma once

#include "msg/CNMessageBase.h"

namespace databrowse {

// One query of a browse request (100/80) with its nested paging layout.
class Query : public CNMessageBase {
public:
    static const uint32_t c_class = 100;
    static const uint32_t c_number = 80;
    static const uint32_t c_classCheck = 0x64ac28a8;
    static const uint32_t c_typeField = 1, c_typeTag = 1, c_typeCheck = 0x368f3a;
    static const uint32_t c_entityField = 5, c_entityTag = 8, c_entityCheck = 0x7b7303;

    // The query's entity (100/71) and the page inside it (100/6).
    struct Entity {
        static const uint32_t c_class = 100, c_number = 71, c_classCheck = 0x64ed92e3;
        static const uint32_t c_pageField = 2, c_pageTag = 2, c_pageCheck = 0xa6178c;
    };
    struct Page {
        static const uint32_t c_class = 100, c_number = 6, c_classCheck = 0x64536ed6;
        static const uint32_t c_field1 = 1, c_tag1 = 1, c_check1 = 0xeb1cd2;
        static const uint32_t c_field2 = 2, c_tag2 = 2, c_check2 = 0xde3021;
        static const uint32_t c_field3 = 3, c_tag3 = 3, c_check3 = 0x39d730;
    };

    // Entity and Page hold constants only; only Query is a message, and its base receives class
    // 100, number 80.
    Query() : CNMessageBase(c_class, c_number) {}
    ~Query() override = default;
};

}  // namespace databrowse
