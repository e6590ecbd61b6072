#pragma once

#include <algorithm>
#include <vector>

#include "armgr/ArMgrRecords.h"

namespace archorder {

// The snapshot scans walk an archive-file list newest job first: job id
// highest first (signed), and the files of one job in the order the archive
// manager gave them.
inline void NewestJobFirst(std::vector<ArchFileListByTimeElement_t>& files)
{
    std::stable_sort(files.begin(), files.end(),
                     [](const ArchFileListByTimeElement_t& a, const ArchFileListByTimeElement_t& b) {
                         return a.m_jobId > b.m_jobId;
                     });
}

}  // namespace archorder
