// Numbers stored in the configuration registry: the switches, the sync job id,
// GetRegInt and the platform's number reader. Any stored text is read as a
// number only when the whole text is decimal digits (one leading '-' where
// the value is signed) inside the reader's range; a blank, '+' or anything
// after the digits makes it no number. Checked against a model of that rule.
#include <climits>
#include <cstdlib>
#include <string>

#include "FuzzSupport.h"
#include "appmgr/KYAppType.h"
#include "info/KYPlatformInfo.h"
#include "oracle/OraHelpers.h"
#include "registry/Registry.h"
#include "registry/standin/RegistryStore.h"

namespace {

using fuzz::Check;

const char* const c_section = "OracleAgent";
const char* const c_switch = "nORA_RUN_BACKUP_ON_STANDBY";
const char* const c_syncJob = "nSYNC_BACKUP_JOBID_22";
const char* const c_number = "nValue";
const size_t c_maxInput = 64;
const int c_intDefault = -1;
const uint64_t c_preset = 7;

// The model: the magnitude of a text of digits, with its sign; false for any
// other text or a magnitude beyond 2^64 - 1.
bool Model(const std::string& text, bool allowMinus, bool& negative, unsigned __int128& magnitude)
{
    negative = allowMinus && !text.empty() && text[0] == '-';
    const std::string digits = text.substr(negative ? 1 : 0);
    if (digits.empty())
        return false;
    magnitude = 0;
    for (char c : digits) {
        if (c < '0' || c > '9')
            return false;
        magnitude = magnitude * 10 + static_cast<unsigned>(c - '0');
        if (magnitude > ULLONG_MAX)
            return false;
    }
    return true;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    fuzz::PrepareOnce([] {
        ::setenv("ORA_REGISTRY_ROOT", (fuzz::TempDir() + "/registry").c_str(), 1);
        return RegistryStore::Write(c_section, "seed", "1");
    });
    if (size > c_maxInput)
        return 0;
    fuzz::ResetSimulation();
    const std::string text(reinterpret_cast<const char*>(data), size);
    for (const char* name : {c_switch, c_syncJob, c_number})
        Check(RegistryStore::Write(c_section, name, text));

    bool negative = false;
    unsigned __int128 magnitude = 0;
    const bool unsignedNumber = Model(text, false, negative, magnitude);
    const unsigned long long unsignedValue = static_cast<unsigned long long>(magnitude);

    uint64_t jobId = c_preset;
    const bool jobRead = GetSyncJobIDFromReg(jobId, KY_APPTYPE_ORACLE);
    Check(jobRead == (unsignedNumber && unsignedValue != 0));
    Check(jobId == (jobRead ? unsignedValue : c_preset));

    uint64_t number = c_preset;
    const bool numberRead = KYPlatformInfo().getNumber(c_section, c_number, number) != 0;
    Check(numberRead == unsignedNumber);
    Check(number == (numberRead ? unsignedValue : c_preset));

    const bool signedNumber = Model(text, true, negative, magnitude);
    const bool inLongLong = signedNumber && magnitude <= (negative ? static_cast<unsigned __int128>(LLONG_MAX) + 1
                                                                   : static_cast<unsigned __int128>(LLONG_MAX));
    const bool on = inLongLong ? magnitude != 0 : text == "y" || text == "Y";
    Check(GetOraRunBackupOnStandby() == (on ? 1 : 0));

    const bool inInt = signedNumber && magnitude <= (negative ? static_cast<unsigned __int128>(INT_MAX) + 1
                                                              : static_cast<unsigned __int128>(INT_MAX));
    const long long asInt = negative ? -static_cast<long long>(magnitude) : static_cast<long long>(magnitude);
    Check(GetRegInt(c_section, c_number, c_intDefault) == (inInt ? asInt : c_intDefault));
    return 0;
}
