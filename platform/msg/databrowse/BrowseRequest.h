/*
 * Declares the browse request (class 100, number 92) as constants only: every top-level field has
 * a field number, tag and check value that callers use to address it. The nested structs hold no
 * data. They only name the class, number and field constants of the sub-messages carried in the
 * entity, time-range, copy, options and mover fields. The constructor passes class and number to
 * CNMessageBase, and copies go through the base.
 */
#pragma once

#include "msg/CNMessageBase.h"

namespace databrowse {

// A browse of a backup's index (100/92). Field constants are (field, tag, check);
// the nested layouts are those of the sub-messages the request carries.
class BrowseRequest : public CNMessageBase {
public:
    static const uint32_t c_class = 100;
    static const uint32_t c_number = 92;
    static const uint32_t c_classCheck = 0x644c8485;
    static const uint32_t c_entityField = 3, c_entityTag = 3, c_entityCheck = 0x9de3e3;
    // These constants are not declared in field-number order; only their values matter.
    static const uint32_t c_opField = 1, c_opTag = 1, c_opCheck = 0xbc38bb;
    static const uint32_t c_pathsField = 4, c_pathsTag = 4, c_pathsCheck = 0x5820ee;
    static const uint32_t c_filtersField = 5, c_filtersTag = 5, c_filtersCheck = 0x18d056;
    static const uint32_t c_timeRangeField = 6, c_timeRangeTag = 6, c_timeRangeCheck = 0x6fae70;
    static const uint32_t c_field8 = 8, c_tag8 = 8, c_check8 = 0x3339a3;
    static const uint32_t c_queriesField = 12, c_queriesTag = 12, c_queriesCheck = 0xbd766;
    static const uint32_t c_copyField = 11, c_copyTag = 11, c_copyCheck = 0x19066b;
    static const uint32_t c_optionsField = 7, c_optionsTag = 7, c_optionsCheck = 0x86869e;
    static const uint32_t c_moverField = 9, c_moverTag = 9, c_moverCheck = 0xd94;

    // Which backup is browsed (18/46); every value a 64-bit integer.
    struct Entity {
        static const uint32_t c_class = 18, c_number = 46, c_classCheck = 0x128c0c7a;
        static const uint32_t c_fendralField = 1, c_fendralTag = 1, c_fendralCheck = 0x10e449;
        // Entity's field numbers and tags differ (17/47, 14/38, 11/29, 8/20, 5/11), so each field
        // needs its own tag constant.
        static const uint32_t c_clientField = 17, c_clientTag = 47, c_clientCheck = 0x253646;
        static const uint32_t c_appTypeField = 14, c_appTypeTag = 38, c_appTypeCheck = 0xb7fa8b;
        // The check is written in decimal and equals OraCrossCheckScript::eInstanceIdTag.
        static const uint32_t c_instanceField = 11, c_instanceTag = 29, c_instanceCheck = 12831888;
        static const uint32_t c_backupSetField = 8, c_backupSetTag = 20, c_backupSetCheck = 0xd1089b;
        static const uint32_t c_subclientField = 5, c_subclientTag = 11, c_subclientCheck = 0xa4b486;
    };
    // The browse time range (100/64).
    struct TimeRange {
        static const uint32_t c_class = 100, c_number = 64, c_classCheck = 0x64509ae6;
        static const uint32_t c_toField = 2, c_toTag = 2, c_toCheck = 0xcff997;
        static const uint32_t c_fromField = 1, c_fromTag = 1, c_fromCheck = 0x361fe8;
    };
    // The copy to browse (100/63).
    struct Copy {
        static const uint32_t c_class = 100, c_number = 63, c_classCheck = 0x6479e812;
        static const uint32_t c_precedenceField = 1, c_precedenceTag = 1, c_precedenceCheck = 0xbc3f5f;
    };
    // Browse options (100/4).
    struct Options {
        static const uint32_t c_class = 100, c_number = 4, c_classCheck = 0x64841894;
        static const uint32_t c_field2 = 2, c_tag2 = 2, c_check2 = 0x10cee4;
    };
    // The data mover that holds the index (18/4).
    struct Mover {
        static const uint32_t c_class = 18, c_number = 4, c_classCheck = 0x122fd3ae;
        // Field and tag are both 0; the check value matches Entity::c_clientCheck.
        static const uint32_t c_clientField = 0, c_clientTag = 0, c_clientCheck = 0x253646;
    };

    BrowseRequest() : CNMessageBase(c_class, c_number) {}
    // Declaring this copy constructor suppresses the implicit move constructor, so moving a
    // BrowseRequest copies it and the source keeps its fields.
    BrowseRequest(const BrowseRequest& other) : CNMessageBase(other) {}
    BrowseRequest& operator=(const BrowseRequest&) = default;
    ~BrowseRequest() override = default;
};

}  // namespace databrowse
