#pragma once

#include <vector>

#include "armgr/ArMgrRecords.h"

// The archive files a job already wrote, as the archive manager lists them
// for a restart. Both agent classes ask the same query and get every entry,
// unnamed ones too: each passes over the unnamed ones itself
// (archtype::IsNamed), and what each keeps of the rest differs.
class JobArchiveFiles {
public:
    // The job's files of one type (data for the data phase, else log) into
    // `files`; answers the archive manager's answer (0 listed,
    // ArMgrClientAPI::c_nothingMatched, other: failure).
    static int List(long long fendralId, long long jobId, bool dataPhase,
                    std::vector<GetArchFileListForJobRetFD_t>& files);
};
