#pragma once

#include <cstdint>
#include <string>

#include "util/CXqError.h"

namespace JobManager {
class JobInfo;
}

// Queries of the job manager that need no job client.
class CJobClientHelper {
public:
    // Fills `info` with what the job manager of `vhHostName` knows of the job
    // (start time, end time, flags).
    static CXqError GetJobInfoFromJobId(const std::string& vhHostName, int64_t jobId, JobManager::JobInfo& info);
};
