/*
 * Reads the start-up settings both agents share from the registry, and logs the command line with
 * the job token hidden. The same GetRegistryItemValue call serves the debug switch and both
 * throttling values; a missing value gives a built-in default, and a negative one is logged before
 * the default replaces it. The client lookups ask KYClient for a network host name and report the
 * lookup and the name read as separate results.
 */
#include "agentshared/AgentStartup.h"
#include "agentshared/AgentWords.h"
#include "agentshared/TotalBytesDiff.h"

#include <climits>
#include <cstdlib>
#include <cstring>

#include "appmgr/KYClient.h"
#include "common/LogWriter.h"
#include "common/RawEventArguments.h"
#include "common/ShownFormat.h"
#include "event/EvEvent.h"
#include "info/KYPI_Focus.h"
#include "registry/Registry.h"
#include "util/KyTime.h"

const char* const c_totalBytesDiff = "sBYTESDIFFMBS";

namespace {

using agentword::c_srcClientVariable;

const char* const c_debugWaitValue = "OraAgentBaseWait";
const uint32_t c_debugWaitPollMs = 100;
const char* const c_secondsToWaitValue = "ORA_SECONDS_TO_WAIT";
const long long c_defaultBytesDiffMB = 500;
// 1048576 bytes per megabyte.
const long long c_bytesPerMegabyte = 1LL << 20;
const int c_defaultSecondsToWaitCommandLine = 120;
const int c_defaultSecondsToWaitJobManager = 30;
const char* const c_sigSecondsToWait = "static int AgentStartup::SecondsToWait(bool, bool)";
const char* const c_negativeSecondsToWait = "%s is %lld, below 0; %d seconds are waited instead";
const char* const c_sigTotalBytesDiff = "static long long AgentStartup::TotalBytesDiff(bool)";
const char* const c_negativeBytesDiff = "%s is %lld, below 0; %lld megabytes are waited for instead";
const size_t c_registryBufferSize = 512;

// Decimal like atoll (leading blanks and sign, then digits; none: 0), but an
// absurd configuration value saturates instead of overflowing.
long long DecimalValue(const char* text) { return std::strtoll(text, nullptr, 10); }

}  // namespace

bool AgentStartup::DebugSwitch(const char* valueName, bool defaultDebug, bool serverView, const char* section)
{
    char value[c_registryBufferSize];
    std::memset(value, 0, sizeof(value));
    // The buffer starts zeroed, and only its first character is tested: "yes" turns the switch on,
    // and "no" or an empty value turns it off.
    if (valueName && GetRegistryItemValue(valueName, value, sizeof(value), nullptr, serverView, section) == 0)
        return value[0] == 'y' || value[0] == 'Y';
    return defaultDebug;
}

void AgentStartup::DebugWait(uint32_t milliseconds, bool serverView)
{
    if (milliseconds != 0) {
        KyMilliSleep(milliseconds);
        return;
    }
    // Someone attaching a debugger removes the value to let the agent go on.
    while (CheckRegistryItemValue(c_debugWaitValue, serverView))
        KyMilliSleep(c_debugWaitPollMs);
}

void AgentStartup::LogArguments(EvEvent& log, const char* tag, int argc, char** argv)
{
    for (int i = 0; i < argc; ++i) {
        // For the arguments "agent", "-jt", "abc", the third is logged as the hidden token; the
        // token word itself is still shown.
        const bool secret = i > 0 && argv[i - 1] && std::strcmp(argv[i - 1], agentword::c_jobTokenWord) == 0;
        ORA_DEBUG(log, tag, "argv[%d]=<%s>%c", i, secret ? agentword::c_hiddenToken : argv[i],
                  i + 1 < argc ? ' ' : '\n');
    }
}

long long AgentStartup::TotalBytesDiff(bool serverView)
{
    char value[c_registryBufferSize];
    std::memset(value, 0, sizeof(value));
    if (GetRegistryItemValue(c_totalBytesDiff, value, sizeof(value), nullptr, serverView, nullptr) != 0)
        return c_defaultBytesDiffMB * c_bytesPerMegabyte;
    const long long megabytes = DecimalValue(value);
    // A negative threshold would hand bytes over on every progress report.
    if (megabytes < 0) {
        ORA_LOG(0, c_sigTotalBytesDiff, c_negativeBytesDiff, c_totalBytesDiff, megabytes, c_defaultBytesDiffMB);
        return c_defaultBytesDiffMB * c_bytesPerMegabyte;
    }
    // Megabytes into bytes; a value no byte count can reach saturates.
    const long long limit = LLONG_MAX / c_bytesPerMegabyte;
    return (megabytes > limit ? limit : megabytes) * c_bytesPerMegabyte;
}

int AgentStartup::SecondsToWait(bool serverView, bool commandLineRun)
{
    const int byDefault = commandLineRun ? c_defaultSecondsToWaitCommandLine : c_defaultSecondsToWaitJobManager;
    char value[c_registryBufferSize];
    std::memset(value, 0, sizeof(value));
    if (GetRegistryItemValue(c_secondsToWaitValue, value, sizeof(value), nullptr, serverView, nullptr) != 0)
        return byDefault;
    const long long seconds = DecimalValue(value);
    // A negative interval would send a job update on every progress report.
    if (seconds < 0) {
        ORA_LOG(0, c_sigSecondsToWait, c_negativeSecondsToWait, c_secondsToWaitValue, seconds, byDefault);
        return byDefault;
    }
    // Zero is accepted as a real interval, and values above INT_MAX are clamped to INT_MAX.
    return seconds > INT_MAX ? INT_MAX : static_cast<int>(seconds);
}

AgentStartup::ClientHost AgentStartup::LookUp(const std::string& clientName)
{
    // Both flags start true and are cleared one by one. The host name is read even when the lookup
    // failed, so the two results are independent.
    ClientHost out{true, true, std::string()};
    KYClient client(clientName, false, 0);
    if (client.lookup() != 0)
        out.found = false;
    if (client.getNetworkHostname(out.host) != 0)
        out.hostRead = false;
    return out;
}

AgentStartup::ClientHost AgentStartup::LookUpSourceClient(const char* signature, const std::string& clientName)
{
    const std::string localClient = KYPI_Focus::getFocusClientName(true);
    // A client name that differs from the local client is only logged; the lookup still uses the
    // given name.
    if (localClient != clientName)
        ORA_LOG(0, signature, "%s names client [%s], not this client [%s]", c_srcClientVariable, clientName,
                localClient);
    return LookUp(clientName);
}
