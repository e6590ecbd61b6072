#pragma once

#include <cstdint>
#include <string>

#include "sim/CallNames.h"

class CXqError;

// The simulated record whose properties an application-manager object's
// getters read: its kind ("instance", "subclient", ...) and id. Every read
// fills its out-value and answers c_propertyRead, or answers c_propertyNotSet
// or c_propertyQueryFailed (the reader into an int: -1 for either) and leaves
// the out-value as the caller preset it. `call` is the recorded name
// ("Class::getter"), recorded with the record's id. A fault armed on a read
// fails the query, or with a positive answer reads as a value not set.
class PropertyRecord {
public:
    PropertyRecord(const char* kind, long long id) : m_kind(kind), m_id(id) {}

    int readText(const sim::CallName& call, const char* key, std::string& out, CXqError* err) const;
    int readInt(const sim::CallName& call, const char* key, int64_t& out, CXqError* err) const;
    int readInt(const sim::CallName& call, const char* key, int& out, CXqError* err) const;
    int readUInt(const sim::CallName& call, const char* key, uint64_t& out, CXqError* err) const;
    int readUInt(const sim::CallName& call, const char* key, uint32_t& out, CXqError* err) const;
    int readBool(const sim::CallName& call, const char* key, bool& out, CXqError* err) const;
    // Writes a text property of the record; the call is recorded with the owner
    // id and the value, so only values that are no secret go through here.
    int writeText(const sim::CallName& call, const char* key, const std::string& value, CXqError* err) const;

private:
    const char* m_kind;
    long long m_id;
};

// The instance and subclient records (Instance and Subclient and the kinds
// derived from them).
inline PropertyRecord InstanceRecord(long long instanceId) { return PropertyRecord("instance", instanceId); }
inline PropertyRecord SubclientRecord(long long subclientId) { return PropertyRecord("subclient", subclientId); }
