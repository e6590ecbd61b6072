#pragma once

#include <cstdint>
#include <string>

class CXqError;

namespace sim {
class CallName;  // the stand-in's recorded call names
}

// Answers of the property getters. A property that the record does not carry
// is no failure of the query: callers that must not run on a preset tell the
// two apart.
const int c_propertyRead = 0;
const int c_propertyNotSet = 1;
const int c_propertyQueryFailed = -1;  // also a value not of the getter's kind

// Any negative answer is a failed query.
inline bool PropertyQueryFailed(int answer) { return answer < 0; }

// Base of the application manager's records that answer properties by getter.
// Every getter fills its out-value and answers c_propertyRead, or answers
// c_propertyNotSet or c_propertyQueryFailed and leaves the out-value as the
// caller preset it.
class ApplProperties {
public:
    ApplProperties() = default;
    virtual ~ApplProperties() = default;

protected:
    // Which simulated record the getters read: kind ("instance", "subclient", ...) and id.
    virtual const char* propertyKind() const = 0;
    virtual long long propertyOwnerId() const = 0;

    // Reads a property of the record; `call` is the recorded name ("Class::getter").
    int readText(const sim::CallName& call, const char* key, std::string& out, CXqError* err) const;
    int readInt(const sim::CallName& call, const char* key, int64_t& out, CXqError* err) const;
    int readInt(const sim::CallName& call, const char* key, int& out, CXqError* err) const;
    int readUInt(const sim::CallName& call, const char* key, uint64_t& out, CXqError* err) const;
    int readBool(const sim::CallName& call, const char* key, bool& out, CXqError* err) const;
    // Writes a text property of the record; the call is recorded with the owner
    // id and the value, so only values that are no secret go through here.
    int writeText(const sim::CallName& call, const char* key, const std::string& value, CXqError* err);
};

// Base of the records that carry backup content; no part of it is read by the agent.
class ApplBackupContent {
public:
    ApplBackupContent() = default;
    virtual ~ApplBackupContent() = default;
};
