#include "util/KyProcessTime.h"

#include <cstdlib>
#include <ctime>
#include <fstream>
#include <sstream>
#include <string>

#include <unistd.h>

namespace {

const long long c_secondsPerMinute = 60;
// The start time is the 22nd field of the process status, in clock ticks
// since boot; fields 3 and on follow the command's closing parenthesis.
const int c_startTimeField = 22;
const int c_firstFieldAfterCommand = 3;

long long BootTime()
{
    std::ifstream stat("/proc/stat");
    std::string key;
    long long value = 0;
    while (stat >> key) {
        if (key == "btime" && (stat >> value))
            return value;
        stat.ignore(1 << 16, '\n');
    }
    return 0;
}

long long StartTicks()
{
    std::ifstream in("/proc/self/stat");
    std::string line;
    if (!std::getline(in, line))
        return -1;
    const size_t close = line.rfind(')');
    if (close == std::string::npos)
        return -1;
    std::istringstream fields(line.substr(close + 1));
    std::string field;
    for (int index = c_firstFieldAfterCommand; fields >> field; ++index) {
        if (index == c_startTimeField)
            return std::strtoll(field.c_str(), nullptr, 10);
    }
    return -1;
}

}  // namespace

long long GetProcessTimeRoundedOffInMinutes()
{
    long long start = static_cast<long long>(std::time(nullptr));
    const long long boot = BootTime();
    const long long ticks = StartTicks();
    const long ticksPerSecond = ::sysconf(_SC_CLK_TCK);
    if (boot > 0 && ticks >= 0 && ticksPerSecond > 0)
        start = boot + ticks / ticksPerSecond;
    return start - start % c_secondsPerMinute;
}
