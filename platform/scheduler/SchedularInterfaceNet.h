#pragma once

#include <cstddef>
#include <cstdint>
#include <list>
#include <string>

// The scheduler's client: the on-demand content of a job's schedule and the
// job's task options as texts. One client serves one query.
class SchedularInterfaceNet {
public:
    SchedularInterfaceNet();
    ~SchedularInterfaceNet() = default;

    // Appends the schedule's on-demand content lines of the job; 0 on success.
    int getBackupFilesList(std::list<std::string>& contents, int64_t jobId);
    // Copies task option `option` of the job into `buffer` (at most size-1
    // characters, terminated); non-zero when it could not be read, with the
    // buffer untouched.
    int GetTaskOptionString(int64_t jobId, int option, char* buffer, size_t size);
};
