// The typed reads of an application-manager record's property, the text the
// server stores: as a text, a 64-bit or int number, a 64-bit or 32-bit
// unsigned number and a flag. The input is the stored text, any bytes.
// Whatever it holds, each read answers what a model of the rule gives: a
// number is the whole text, one sign, then decimal digits or "0x" and
// hexadecimal ones, inside the type's range (an unsigned read takes no
// sign '-'); a flag is 1/0, true/false, y/n or yes/no in any case. A read
// that fails answers so and leaves the caller's value as it was, and a
// missing property reads as not set. Numbers taken from the input's bytes are
// read back as written, in decimal and in hexadecimal.
#include <algorithm>
#include <cctype>
#include <climits>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <string>

#include "FuzzSupport.h"
#include "appmgr/ApplProperties.h"
#include "appmgr/KYAppType.h"
#include "appmgr/standin/PropertyRecord.h"
#include "sim/SimAppManager.h"

namespace {

using fuzz::Check;

const size_t c_maxInput = 256;
const long long c_instanceId = 7;
const uint64_t c_clientId = 2;
// Properties an instance record carries; the second is never set here.
const char* const c_key = "cdbInstance";
const char* const c_missingKey = "archiveLogMode";
const int64_t c_preset = 4711;
const sim::CallName& c_call = sim::call::OracleInstance::getCDBInstance;

// The model of a number: its sign and magnitude; false for any other text or
// a magnitude beyond 2^64.
bool Number(const std::string& text, bool& negative, unsigned __int128& magnitude)
{
    size_t i = 0;
    negative = false;
    if (i < text.size() && (text[i] == '-' || text[i] == '+'))
        negative = text[i++] == '-';
    int base = 10;
    if (text.size() > i + 1 && text[i] == '0' && (text[i + 1] == 'x' || text[i + 1] == 'X')) {
        base = 16;
        i += 2;
    }
    if (i == text.size())
        return false;
    magnitude = 0;
    for (; i < text.size(); ++i) {
        const char c = static_cast<char>(std::tolower(static_cast<unsigned char>(text[i])));
        int digit = -1;
        if (c >= '0' && c <= '9')
            digit = c - '0';
        else if (base == 16 && c >= 'a' && c <= 'f')
            digit = c - 'a' + 10;
        if (digit < 0)
            return false;
        magnitude = magnitude * base + static_cast<unsigned>(digit);
        if (magnitude > static_cast<unsigned __int128>(ULLONG_MAX) + 1)
            return false;
    }
    return true;
}

bool InRange(bool negative, unsigned __int128 magnitude, __int128 min, __int128 max, __int128& value)
{
    value = negative ? -static_cast<__int128>(magnitude) : static_cast<__int128>(magnitude);
    return value >= min && value <= max;
}

bool Flag(const std::string& text, bool& value)
{
    std::string lower = text;
    std::transform(lower.begin(), lower.end(), lower.begin(), [](unsigned char c) { return std::tolower(c); });
    for (const char* yes : {"1", "true", "y", "yes"})
        if (lower == yes)
            return value = true;
    for (const char* no : {"0", "false", "n", "no"})
        if (lower == no) {
            value = false;
            return true;
        }
    return false;
}

// Each read of the stored text against the model.
void CheckReads(const PropertyRecord& record, const std::string& text)
{
    bool negative = false;
    unsigned __int128 magnitude = 0;
    const bool number = Number(text, negative, magnitude);
    __int128 value = 0;

    std::string readText = "preset";
    Check(record.readText(c_call, c_key, readText, nullptr) == c_propertyRead && readText == text);

    int64_t wide = c_preset;
    const bool wideOk = number && InRange(negative, magnitude, LLONG_MIN, LLONG_MAX, value);
    Check(record.readInt(c_call, c_key, wide, nullptr) == (wideOk ? c_propertyRead : c_propertyQueryFailed));
    Check(wide == (wideOk ? static_cast<int64_t>(value) : c_preset));

    int narrow = static_cast<int>(c_preset);
    const bool narrowOk = number && InRange(negative, magnitude, INT_MIN, INT_MAX, value);
    Check(record.readInt(c_call, c_key, narrow, nullptr) == (narrowOk ? c_propertyRead : c_propertyQueryFailed));
    Check(narrow == (narrowOk ? static_cast<int>(value) : static_cast<int>(c_preset)));

    const bool unsignedNumber = number && (text.empty() || text[0] != '-');
    uint64_t wideUnsigned = c_preset;
    const bool wideUnsignedOk = unsignedNumber && InRange(negative, magnitude, 0, ULLONG_MAX, value);
    Check(record.readUInt(c_call, c_key, wideUnsigned, nullptr) ==
          (wideUnsignedOk ? c_propertyRead : c_propertyQueryFailed));
    Check(wideUnsigned == (wideUnsignedOk ? static_cast<uint64_t>(value) : static_cast<uint64_t>(c_preset)));

    uint32_t narrowUnsigned = static_cast<uint32_t>(c_preset);
    const bool narrowUnsignedOk = unsignedNumber && InRange(negative, magnitude, 0, UINT32_MAX, value);
    Check(record.readUInt(c_call, c_key, narrowUnsigned, nullptr) ==
          (narrowUnsignedOk ? c_propertyRead : c_propertyQueryFailed));
    Check(narrowUnsigned == (narrowUnsignedOk ? static_cast<uint32_t>(value) : static_cast<uint32_t>(c_preset)));

    bool flag = false;
    bool expectedFlag = false;
    const bool flagOk = Flag(text, expectedFlag);
    Check(record.readBool(c_call, c_key, flag, nullptr) == (flagOk ? c_propertyRead : c_propertyQueryFailed));
    Check(flag == (flagOk && expectedFlag));
}

void Store(const std::string& text) { sim::AppMgr().FindInstance(c_instanceId)->Set(c_key, text); }

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    if (size > c_maxInput)
        return 0;
    fuzz::ResetSimulation();
    sim::AppMgr().AddInstance(c_instanceId, c_clientId, KY_APPTYPE_ORACLE, "orcl");
    const PropertyRecord record = InstanceRecord(c_instanceId);

    int64_t untouched = c_preset;
    Check(record.readInt(c_call, c_missingKey, untouched, nullptr) == c_propertyNotSet && untouched == c_preset);

    const std::string text(reinterpret_cast<const char*>(data), size);
    Store(text);
    CheckReads(record, text);

    // A number is read back as written.
    int64_t written = 0;
    std::memcpy(&written, data, std::min(size, sizeof written));
    char hex[2 + 16 + 1];
    std::snprintf(hex, sizeof hex, "0x%llx", static_cast<unsigned long long>(written));
    for (const std::string& form : {std::to_string(written), std::to_string(static_cast<uint64_t>(written)),
                                    std::string(hex), std::to_string(static_cast<int>(written))}) {
        Store(form);
        CheckReads(record, form);
    }
    Store(std::to_string(written));
    int64_t back = c_preset;
    Check(record.readInt(c_call, c_key, back, nullptr) == c_propertyRead && back == written);
    Store(std::to_string(static_cast<uint32_t>(written)));
    uint32_t backUnsigned = 0;
    Check(record.readUInt(c_call, c_key, backUnsigned, nullptr) == c_propertyRead &&
          backUnsigned == static_cast<uint32_t>(written));
    return 0;
}
