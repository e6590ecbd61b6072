/*
 * Turns the kernel's process status texts into a process start time rounded down to the minute.
 * BootTime finds the boot second and StartTicks the start tick count, and StartMinute joins them
 * with the tick rate, falling back to `now` when either is missing. Both readers parse through
 * Whole, so each takes only plain digits that fit a long long.
 */
#include "util/standin/ProcessStat.h"

#include <climits>
#include <cstddef>
#include <sstream>

namespace procstat {

namespace {

const char* const c_bootTimeKey = "btime";
const int c_startTimeField = 22;
const int c_firstFieldAfterCommand = 3;
const long long c_secondsPerMinute = 60;
const int c_decimalBase = 10;

// A whole unsigned decimal number that a long long holds, else -1.
long long Whole(const std::string& text)
{
    if (text.empty())
        return -1;
    long long value = 0;
    for (char c : text) {
        if (c < '0' || c > '9')
            return -1;
        const int digit = c - '0';
        // Checked before multiplying, so value * 10 + digit never overflows: for
        // "9223372036854775808" the last step finds 922337203685477580 above the bound and answers
        // -1.
        if (value > (LLONG_MAX - digit) / c_decimalBase)
            return -1;
        value = value * c_decimalBase + digit;
    }
    return value;
}

// A count of 1000005 seconds becomes 999960, the start of its minute.
long long RoundedDown(long long seconds) { return seconds - seconds % c_secondsPerMinute; }

}  // namespace

long long BootTime(const std::string& procStat)
{
    std::istringstream lines(procStat);
    std::string line;
    while (std::getline(lines, line)) {
        std::istringstream words(line);
        std::string key;
        std::string value;
        std::string more;
        // Only a line of exactly two words counts, so "btime 42 x" or a bare "btime" is passed
        // over.
        if ((words >> key) && key == c_bootTimeKey && (words >> value) && !(words >> more))
            return Whole(value);
    }
    return -1;
}

long long StartTicks(const std::string& selfStat)
{
    const std::string line = selfStat.substr(0, selfStat.find('\n'));
    // The last ')' is used because the command name in parentheses may itself hold ')' or blanks.
    const size_t close = line.rfind(')');
    if (close == std::string::npos)
        return -1;
    std::istringstream fields(line.substr(close + 1));
    std::string field;
    for (int index = c_firstFieldAfterCommand; fields >> field; ++index) {
        if (index == c_startTimeField)
            return Whole(field);
    }
    return -1;
}

long long StartMinute(long long boot, long long ticks, long ticksPerSecond, long long now)
{
    if (boot <= 0 || ticks < 0 || ticksPerSecond <= 0)
        return RoundedDown(now);
    // Whole seconds only: 500 ticks at 100 per second add 5, so boot 1000000 gives 1000005,
    // rounded to 999960.
    const long long afterBoot = ticks / ticksPerSecond;
    // A start no clock can tell is none.
    if (afterBoot > LLONG_MAX - boot)
        return RoundedDown(now);
    return RoundedDown(boot + afterBoot);
}

}  // namespace procstat
