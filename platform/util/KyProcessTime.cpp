/*
 * Reads the boot time from /proc/stat and this process's start ticks from /proc/self/stat.
 * procstat::StartMinute turns these, with the tick rate and the current time, into the start
 * minute.
 */
#include "util/KyProcessTime.h"

#include <ctime>
#include <fstream>
#include <sstream>
#include <string>

#include <unistd.h>

#include "util/standin/ProcessStat.h"

namespace {

std::string Contents(const char* path)
{
    // A file that cannot be opened gives empty text.
    std::ifstream in(path);
    std::ostringstream text;
    text << in.rdbuf();
    return text.str();
}

}  // namespace

long long GetProcessTimeRoundedOffInMinutes()
{
    return procstat::StartMinute(procstat::BootTime(Contents("/proc/stat")),
                                 procstat::StartTicks(Contents("/proc/self/stat")), ::sysconf(_SC_CLK_TCK),
                                 static_cast<long long>(std::time(nullptr)));
}
