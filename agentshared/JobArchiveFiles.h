#pragma once

#include <vector>

#include "armgr/ArMgrRecords.h"

// The archive files a job already wrote, as the archive manager lists them
// for a restart. Both agent classes ask the same query and skip the same
// unnamed entries; what they keep of the answer differs.
class JobArchiveFiles {
public:
    static constexpr int c_noFiles = 1;  // the archive manager's answer when nothing matched

    // The job's files of one type (data for the data phase, else log) into
    // `files`; answers the archive manager's answer (0 listed, c_noFiles, other: failure).
    static int List(long long fendralId, long long jobId, bool dataPhase,
                    std::vector<GetArchFileListForJobRetFD_t>& files);
};
