// The kernel's process status texts behind the process start time: the input
// is read both as /proc/self/stat's line and as /proc/stat. A start tick or
// boot time is a whole decimal number or none (-1), and the start minute
// built from any of them, with any tick rate, is a whole minute that no sum
// overflowed to: the boot time plus the seconds after boot, or the clock's.
#include <climits>
#include <cstring>
#include <string>

#include "FuzzSupport.h"
#include "util/standin/ProcessStat.h"

namespace {

using fuzz::Check;

const size_t c_maxInput = 4096;
const long long c_now = 1700000123;
const long long c_secondsPerMinute = 60;

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    if (size > c_maxInput)
        return 0;
    const std::string text(reinterpret_cast<const char*>(data), size);
    const long long ticks = procstat::StartTicks(text);
    const long long boot = procstat::BootTime(text);
    Check(ticks >= -1 && boot >= -1);
    long rate = 0;
    std::memcpy(&rate, data, size < sizeof rate ? size : sizeof rate);
    for (const long ticksPerSecond : {100L, 1L, rate}) {
        const long long minute = procstat::StartMinute(boot, ticks, ticksPerSecond, c_now);
        Check(minute % c_secondsPerMinute == 0);
        const bool told = boot > 0 && ticks >= 0 && ticksPerSecond > 0 && ticks / ticksPerSecond <= LLONG_MAX - boot;
        const long long seconds = told ? boot + ticks / ticksPerSecond : c_now;
        Check(minute == seconds - seconds % c_secondsPerMinute);
    }
    return 0;
}
