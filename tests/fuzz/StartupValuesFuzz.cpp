// The start-up's configuration values, as both agents read them into their
// 512-byte buffers: the progress interval ("ORA_SECONDS_TO_WAIT"), the
// restore's byte threshold ("sBYTESDIFFMBS") and the debug switch. The
// input's first byte picks the server view (bit 0), a command-line run
// (bit 1), the switch's default (bit 2) and whether the values are there at
// all (bit 3); the rest is the stored text, any bytes. Whatever it holds,
// each reader answers what a model of the decimal rule gives for the text as
// the buffer holds it (up to a NUL, at most 511 characters): leading blanks
// and a sign, then digits, a value beyond the range saturating; below 0 the
// default; a number read back as written.
#include <climits>
#include <cstdio>
#include <string>

#include "FuzzSupport.h"
#include "agentshared/AgentStartup.h"
#include "registry/standin/RegistryStore.h"

namespace {

using fuzz::Check;

const size_t c_maxInput = 2048;
const size_t c_bufferSize = 512;
const char* const c_section = "OracleAgent";
const char* const c_secondsValue = "ORA_SECONDS_TO_WAIT";
const char* const c_bytesValue = "sBYTESDIFFMBS";
const char* const c_debugValue = "sOraFuzzDebug";
const uint8_t c_serverViewBit = 0x1;
const uint8_t c_commandLineBit = 0x2;
const uint8_t c_defaultDebugBit = 0x4;
const uint8_t c_absentBit = 0x8;
const int c_secondsCommandLine = 120;
const int c_secondsJobManager = 30;
const long long c_defaultMegabytes = 500;
const int c_megabyteShift = 20;

// The model of the decimal rule: blanks, one sign, the digits that follow; no
// digits give 0 and a magnitude beyond the range saturates.
long long Decimal(const std::string& text)
{
    bool negative = false;
    size_t i = fuzz::DigitsStart(text, negative);
    const __int128 limit = negative ? -static_cast<__int128>(LLONG_MIN) : static_cast<__int128>(LLONG_MAX);
    __int128 magnitude = 0;
    for (; i < text.size() && text[i] >= '0' && text[i] <= '9'; ++i) {
        magnitude = magnitude * 10 + (text[i] - '0');
        if (magnitude > limit)
            magnitude = limit;
    }
    return static_cast<long long>(negative ? -magnitude : magnitude);
}

std::string Escaped(const std::string& value)
{
    static const char hex[] = "0123456789ABCDEF";
    std::string out;
    for (const char c : value) {
        if (c == '%' || c == '\n' || c == '\r' || c == '\0') {
            const unsigned char u = static_cast<unsigned char>(c);
            out += '%';
            out += hex[u >> 4];
            out += hex[u & 0xF];
        } else {
            out += c;
        }
    }
    return out;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    fuzz::PrepareOnce([] {
        ::setenv("ORA_REGISTRY_ROOT", (fuzz::TempDir() + "/registry").c_str(), 1);
        RegistryView serverView;
        serverView.serverView = true;
        return RegistryStore::Write(c_section, "seed", "1") && RegistryStore::Write(c_section, "seed", "1", serverView);
    });
    if (size == 0 || size > c_maxInput)
        return 0;
    fuzz::ResetSimulation();
    const uint8_t flags = data[0];
    const bool serverView = (flags & c_serverViewBit) != 0;
    const bool commandLine = (flags & c_commandLineBit) != 0;
    const bool defaultDebug = (flags & c_defaultDebugBit) != 0;
    const bool absent = (flags & c_absentBit) != 0;
    const std::string stored(reinterpret_cast<const char*>(data) + 1, size - 1);
    // The section as written on disk, a new file each time (a section file is
    // read again once it is another); a value's line breaks, NUL and '%' as %XX.
    RegistryView view;
    view.serverView = serverView;
    const std::string section = RegistryStore::SectionPath(c_section, view);
    Check(!section.empty());
    std::string text;
    if (!absent)
        for (const char* name : {c_secondsValue, c_bytesValue, c_debugValue})
            text += std::string(name) + "=" + Escaped(stored) + "\n";
    const std::string temp = section + ".new";
    fuzz::WriteFile(temp, reinterpret_cast<const uint8_t*>(text.data()), text.size());
    Check(std::rename(temp.c_str(), section.c_str()) == 0);

    // What the buffer holds of the text.
    const std::string held = std::string(stored.c_str()).substr(0, c_bufferSize - 1);
    const long long number = Decimal(held);

    const int secondsByDefault = commandLine ? c_secondsCommandLine : c_secondsJobManager;
    const int seconds = AgentStartup::SecondsToWait(serverView, commandLine);
    if (absent || number < 0)
        Check(seconds == secondsByDefault);
    else
        Check(seconds == (number > INT_MAX ? INT_MAX : static_cast<int>(number)));

    const long long bytes = AgentStartup::TotalBytesDiff(serverView);
    const long long mostMegabytes = LLONG_MAX >> c_megabyteShift;
    if (absent || number < 0)
        Check(bytes == c_defaultMegabytes << c_megabyteShift);
    else
        Check(bytes == (number > mostMegabytes ? mostMegabytes : number) << c_megabyteShift);

    const bool debug = AgentStartup::DebugSwitch(c_debugValue, defaultDebug, serverView, c_section);
    Check(debug == (absent ? defaultDebug : !held.empty() && (held[0] == 'y' || held[0] == 'Y')));

    // A plain number is read back as written.
    if (!absent && !stored.empty() && stored.size() < c_bufferSize &&
        stored.find_first_not_of("0123456789") == std::string::npos && stored.size() <= 9)
        Check(seconds == std::stoi(stored));
    return 0;
}
