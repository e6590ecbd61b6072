/*
 * Answers scheduler queries from the simulation: each method first hands its call name and
 * arguments to sim::Hit and fails with -1 when that reports true, else reads from
 * sim::Scheduler().
 */
#include "scheduler/SchedularInterfaceNet.h"

#include <algorithm>
#include <cstring>

#include "sim/CallNames.h"
#include "sim/SimScheduler.h"
#include "sim/Simulation.h"

SchedularInterfaceNet::SchedularInterfaceNet() {}

int SchedularInterfaceNet::getBackupFilesList(std::list<std::string>& contents, int64_t jobId)
{
    if (sim::Hit(sim::call::SchedularInterfaceNet::getBackupFilesList, {std::to_string(jobId)})) {
        return -1;
    }
    // Appends to what the caller passed in, without clearing it.
    for (const std::string& line : sim::Scheduler().ContentLines(jobId))
        contents.push_back(line);
    return 0;
}

int SchedularInterfaceNet::GetTaskOptionString(int64_t jobId, int option, char* buffer, size_t size)
{
    std::string value;
    if (sim::Hit(sim::call::SchedularInterfaceNet::GetTaskOptionString,
                 {std::to_string(jobId), std::to_string(option)}) ||
        !buffer || size == 0 || !sim::Scheduler().TaskOption(jobId, option, value)) {
        return -1;
    }
    // Leaves room for the terminator: size 4 and value "abcdef" copy "abc".
    const size_t length = std::min(value.size(), size - 1);
    std::memcpy(buffer, value.data(), length);
    buffer[length] = '\0';
    return 0;
}
