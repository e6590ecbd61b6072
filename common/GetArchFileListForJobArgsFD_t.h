#pragma once

#include <cstdint>
#include <vector>

#include "common/ArchDataTypes.h"

// The archive manager's query for the archive files of one job. Header-only.
struct GetArchFileListForJobArgsFD_t {
    int64_t m_fendralId = 0;
    int64_t m_jobId = 0;
    std::vector<int32_t> m_fileTypes;  // archtype::c_*, but not c_any
    int64_t m_value4 = 0;
};
