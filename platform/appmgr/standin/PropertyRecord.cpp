/*
 * Reads and writes named properties of one simulated record, given by kind and id, in the
 * simulated application manager. Each call goes through the fault hook first. readText is the only
 * reader that reads the store. The int, unsigned and flag readers parse its text and check the
 * range, and they pass any nonzero code from readText on unchanged, so "not set" and "failed" stay
 * distinct. On every failure the caller's error receiver gets a message naming the call and key,
 * and the out-value keeps its old content.
 */
#include "appmgr/standin/PropertyRecord.h"

#include <climits>

#include "appmgr/ApplProperties.h"
#include "appmgr/standin/AppMgrSupport.h"
#include "sim/SimAppManager.h"
#include "sim/Simulation.h"

int PropertyRecord::readText(const sim::CallName& call, const char* key, std::string& out, CXqError* err) const
{
    const long long owner = m_id;
    // An armed fault fails the query; one armed with a positive answer stands
    // for a value the record does not carry.
    long long armed = c_propertyQueryFailed;
    // The call is recorded with the owner id. A fault armed with 0 or below fails the query. A
    // positive armed answer reads as "not set", and the store is then never read, because
    // `faulted` short-circuits the lookup below.
    const bool faulted = sim::Hit(call, {std::to_string(owner)}, &armed);
    if (faulted && armed <= 0) {
        AppMgrSetError(err, call.c_str(), "Varnhub query failed");
        return c_propertyQueryFailed;
    }
    std::string value;
    if (faulted || !sim::AppMgr().ReadProperty(m_kind, owner, key, value)) {
        AppMgrSetError(err, call.c_str(), std::string("property not set: ") + key);
        return c_propertyNotSet;
    }
    // Only a successful read writes the caller's string; reading into a local first keeps `out`
    // untouched on every failure.
    out = value;
    return c_propertyRead;
}

int PropertyRecord::readInt(const sim::CallName& call, const char* key, int64_t& out, CXqError* err) const
{
    std::string text;
    const int rc = readText(call, key, text, err);
    if (rc != 0)
        return rc;
    long long value = 0;
    if (!sim::ParseNumber(text, value)) {
        AppMgrSetError(err, call.c_str(), std::string("property is not a number: ") + key);
        return c_propertyQueryFailed;
    }
    out = value;
    return c_propertyRead;
}

int PropertyRecord::readInt(const sim::CallName& call, const char* key, int& out, CXqError* err) const
{
    int64_t value = 0;
    const int rc = readInt(call, key, value, err);
    if (rc != 0)
        return rc;
    // A value the int does not hold would come out as another number.
    if (value < INT_MIN || value > INT_MAX) {
        AppMgrSetError(err, call.c_str(), std::string("property is out of range: ") + key);
        return c_propertyQueryFailed;
    }
    out = static_cast<int>(value);
    return c_propertyRead;
}

int PropertyRecord::readUInt(const sim::CallName& call, const char* key, uint64_t& out, CXqError* err) const
{
    std::string text;
    const int rc = readText(call, key, text, err);
    if (rc != 0)
        return rc;
    // The whole unsigned range is a value; a negative one is none.
    unsigned long long value = 0;
    // This check runs before parsing, so text such as -5 answers "out of range" rather than "not a
    // number".
    if (!text.empty() && text[0] == '-') {
        AppMgrSetError(err, call.c_str(), std::string("property is out of range: ") + key);
        return c_propertyQueryFailed;
    }
    if (!sim::ParseUnsigned(text, value)) {
        AppMgrSetError(err, call.c_str(), std::string("property is not a number: ") + key);
        return c_propertyQueryFailed;
    }
    out = value;
    return c_propertyRead;
}

int PropertyRecord::readUInt(const sim::CallName& call, const char* key, uint32_t& out, CXqError* err) const
{
    uint64_t value = 0;
    const int rc = readUInt(call, key, value, err);
    if (rc != 0)
        return rc;
    // A value the 32 bits do not hold would come out as another number.
    if (value > UINT32_MAX) {
        AppMgrSetError(err, call.c_str(), std::string("property is out of range: ") + key);
        return c_propertyQueryFailed;
    }
    out = static_cast<uint32_t>(value);
    return c_propertyRead;
}

int PropertyRecord::readBool(const sim::CallName& call, const char* key, bool& out, CXqError* err) const
{
    std::string text;
    const int rc = readText(call, key, text, err);
    if (rc != 0)
        return rc;
    bool value = false;
    if (!sim::ParseBool(text, value)) {
        AppMgrSetError(err, call.c_str(), std::string("property is not a flag: ") + key);
        return c_propertyQueryFailed;
    }
    out = value;
    return c_propertyRead;
}

int PropertyRecord::writeText(const sim::CallName& call, const char* key, const std::string& value, CXqError* err) const
{
    const long long owner = m_id;
    // Any armed fault fails the write, whatever answer it was armed with, and so does a store
    // refusal. Both answer -1, not the property codes.
    if (sim::Hit(call, {std::to_string(owner), value}) || !sim::AppMgr().WriteProperty(m_kind, owner, key, value)) {
        AppMgrSetError(err, call.c_str(), "Varnhub update failed");
        return -1;
    }
    return 0;
}
