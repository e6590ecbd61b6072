#pragma once

#include <cstdint>
#include <vector>

// The archive manager's query for the archive files of one job. Header-only.
struct GetArchFileListForJobArgsFD_t {
    int64_t m_fendralId = 0;
    int64_t m_jobId = 0;
    std::vector<int32_t> m_fileTypes;  // 1 data, 4 log, 6 snapshot metadata
    int64_t m_value4 = 0;
};
