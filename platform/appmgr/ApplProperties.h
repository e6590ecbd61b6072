#pragma once

#include <cstdint>
#include <string>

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
};

// Base of the records that carry backup content; no part of it is read by the agent.
class ApplBackupContent {
public:
    ApplBackupContent() = default;
    virtual ~ApplBackupContent() = default;
};
