#pragma once

#include <cstdint>
#include <string>

// One archive file of a job in the archive manager's answer. Header-only.
struct GetArchFileListForJobRetFD_t {
    int64_t m_leadingId = 0;
    int64_t m_size = 0;
    uint64_t m_archFileId = 0;
    int64_t m_furtherId = 0;
    uint64_t m_fileType = 0;  // archtype::c_*
    bool m_isSnapData = false;
    std::string m_name;  // empty or "Not Named" when the file has no name
};
