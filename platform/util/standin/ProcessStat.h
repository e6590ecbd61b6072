#pragma once

#include <string>

// The readers of the kernel's process status texts behind the process start
// time. Each takes the text as read and answers -1 for what is not there or
// is not a whole decimal number of its range, so no text of the file's can
// turn into a start time far from the clock's.
namespace procstat {

// The boot time, in seconds since 1970, of /proc/stat's "btime" line.
long long BootTime(const std::string& procStat);
// The start time, in clock ticks after boot, of the 22nd field of the line of
// /proc/self/stat (fields 3 and on follow the command's last ')').
long long StartTicks(const std::string& selfStat);
// The start in seconds since 1970, rounded down to a whole minute; `now` so
// rounded when the boot time, the ticks or the tick rate give none.
long long StartMinute(long long boot, long long ticks, long ticksPerSecond, long long now);

}  // namespace procstat
