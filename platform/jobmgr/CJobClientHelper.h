#pragma once

#include <cstdint>
#include <string>

#include "util/CXqError.h"

namespace JobManager {
class JobInfo;
}

// Queries of the job manager about jobs other than the running one.
class CJobClientHelper {
public:
    // The job manager's record of `jobId` on the Varnhub server `vhHostName`:
    // its start and end times and its flags.
    static CXqError GetJobInfoFromJobId(const std::string& vhHostName, int64_t jobId, JobManager::JobInfo& info);
};
