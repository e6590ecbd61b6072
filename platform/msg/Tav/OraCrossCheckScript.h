#pragma once

#include "msg/CNMessageBase.h"

namespace Tav {

// The stored description of a job that a later cross-check run rebuilds its
// context from (22/290): eight 64-bit fields, by field number and field tag.
class OraCrossCheckScript : public CNMessageBase {
public:
    static const uint32_t c_class = 22;
    static const uint32_t c_number = 290;
    static const uint32_t c_tag = 384328305;

    // Field numbers and their tags.
    enum : uint32_t {
        eSubclientId = 1,
        eFendralId = 2,
        eInstanceId = 3,
        eClientId = 4,
        eStreams = 5,
        eJobId = 6,
        eJobMode = 7,
        eAppType = 8,
    };
    enum : uint32_t {
        eSubclientIdTag = 8329382,
        eFendralIdTag = 1107017,
        eInstanceIdTag = 12831888,
        eClientIdTag = 2438726,
        eStreamsTag = 13934835,
        eJobIdTag = 633272,
        eJobModeTag = 4727552,
        eAppTypeTag = 11371771,
    };

    OraCrossCheckScript() : CNMessageBase(c_class, c_number) {}
    ~OraCrossCheckScript() override = default;
    OraCrossCheckScript(const OraCrossCheckScript&) = default;
    OraCrossCheckScript& operator=(const OraCrossCheckScript&) = default;

    int64_t Field(uint32_t field, uint32_t fieldTag) const { return getint64(field, c_tag, fieldTag); }
};

}  // namespace Tav
