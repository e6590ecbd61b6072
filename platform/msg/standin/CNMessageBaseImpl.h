#pragma once

// The inside of CNMessageBase, shared by its field and XML files only.

#include <map>
#include <memory>
#include <string>
#include <vector>

#include "msg/CNMessageBase.h"

struct CNField {
    enum eKind { eInt64, eString, eObject, eObjectList, eInt64List, eStringList };

    eKind kind = eInt64;
    uint32_t field = 0;
    uint32_t tag = 0;
    uint32_t check = 0;  // field check value; 0 when none was given
    int64_t number = 0;
    std::string text;
    std::unique_ptr<CNMessageBase> object;
    CNMessageList objects;
    std::vector<int64_t> numbers;
    std::vector<std::string> texts;

    CNField() = default;
    CNField(const CNField& other);
    CNField& operator=(const CNField& other);
    bool operator==(const CNField& other) const;
};

struct CNMessageBase::Impl {
    uint32_t messageClass = 0;
    uint32_t messageNumber = 0;
    uint32_t tagId = 0;
    std::map<uint32_t, CNField> fields;  // by tag
};

namespace cnmsg {
// Xerces-based text form (CNMessageBaseXml.cpp).
int ToXml(const CNMessageBase::Impl& impl, std::string& xml, bool pretty);
// Parses `xml` into `impl`; answers 0 or non-zero. `impl` is filled only on success.
int FromXml(const std::string& xml, CNMessageBase::Impl& impl);
}  // namespace cnmsg

struct CNMessageAccess {
    static CNMessageBase::Impl& Of(CNMessageBase& message) { return *message.m_impl; }
    static const CNMessageBase::Impl& Of(const CNMessageBase& message) { return *message.m_impl; }
};
