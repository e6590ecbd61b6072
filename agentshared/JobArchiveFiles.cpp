/*
 * Asks the archive manager for a job's files of one type, data in the data phase and logs
 * otherwise, and answers the manager's own result unchanged, with the entries left in `files`.
 */
#include "agentshared/JobArchiveFiles.h"

#include "armgr/ArMgrClientAPI.h"
#include "common/ArchDataTypes.h"

int JobArchiveFiles::List(long long fendralId, long long jobId, bool dataPhase,
                          std::vector<GetArchFileListForJobRetFD_t>& files)
{
    GetArchFileListForJobArgsFD_t query;
    query.m_fendralId = fendralId;
    query.m_jobId = jobId;
    query.m_fileTypes.push_back(dataPhase ? archtype::c_data : archtype::c_logs);
    ArMgrClientAPI archiveManager;
    return archiveManager.getArchFileListForJob(&query, &files);
}
