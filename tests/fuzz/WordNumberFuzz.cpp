// A number in a word of an agent's command line (a job id, a stream count, a
// job mode): the input is the word, up to a NUL as a C text carries it. The
// readers take it only when the whole word is blanks, one sign and decimal
// digits of their width, and read back what a model of that rule gives;
// anything else is no number and leaves the preset, and through the context
// factory's "-j" the job id an earlier "-j" set stays.
#include <climits>
#include <cstring>
#include <string>

#include "FuzzSupport.h"
#include "agent/OraAgentBase20JobWords.h"
#include "common/WordNumber.h"
#include "event/EvEvent.h"

namespace {

using fuzz::Check;

const size_t c_maxInput = 64;
const long long c_preset = 1001;

// The model: blanks, one sign, digits to the end, inside [min, max].
bool NumberOf(const std::string& word, long long min, long long max, long long& value)
{
    bool negative = false;
    size_t at = fuzz::DigitsStart(word, negative);
    if (at == word.size())
        return false;
    // Built negative, so that the smallest number fits as it is.
    long long magnitude = 0;
    for (; at < word.size(); ++at) {
        if (word[at] < '0' || word[at] > '9')
            return false;
        const int digit = word[at] - '0';
        if (magnitude < (LLONG_MIN + digit) / 10)
            return false;
        magnitude = magnitude * 10 - digit;
    }
    if (!negative && magnitude == LLONG_MIN)
        return false;
    const long long read = negative ? magnitude : -magnitude;
    if (read < min || read > max)
        return false;
    value = read;
    return true;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    if (size > c_maxInput)
        return 0;
    const std::string word = std::string(reinterpret_cast<const char*>(data), size).c_str();

    long long expected64 = c_preset;
    const bool is64 = NumberOf(word, LLONG_MIN, LLONG_MAX, expected64);
    long long value64 = c_preset;
    Check(WordNumber64(word.c_str(), value64) == is64 && value64 == expected64);
    if (is64) {
        long long again = c_preset;
        Check(WordNumber64(std::to_string(value64).c_str(), again) && again == value64);
    }

    long long expected32 = c_preset;
    const bool is32 = NumberOf(word, INT_MIN, INT_MAX, expected32);
    int value32 = static_cast<int>(c_preset);
    Check(WordNumber32(word.c_str(), value32) == is32 && value32 == expected32);

    fuzz::ResetSimulation();
    std::string texts[] = {"agent", "-j", std::to_string(c_preset), "-j", word};
    char* argv[] = {&texts[0][0], &texts[1][0], &texts[2][0], &texts[3][0], &texts[4][0], nullptr};
    EvEvent event;
    oraagent::JobWordValues values;
    Check(oraagent::ScanJobWords(5, argv, event, "fuzz", values));
    Check(values.jobId == (is64 ? value64 : c_preset));
    return 0;
}
