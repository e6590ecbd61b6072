#pragma once

#include <cstdint>
#include <string>
#include <utility>
#include <vector>

// Records of the archive manager's queries. What an archive file holds is
// its data type: 1 data, 4 logs, 6 snapshot metadata (0 in a query by time:
// any).

// The query for archive files by time. The data type is the caller's to set.
struct GetArchFileListByTimeArgs_t {
    int32_t m_value1 = 0;
    int32_t m_appId = 0;
    int32_t m_value3 = 0;
    int32_t m_instanceId = 0;
    int32_t m_appType = 0;
    int32_t m_clientId = 0;
    int32_t m_dataType;
    int64_t m_beforeTime = 0;
    int64_t m_fromTime = 0;
    int32_t m_value10 = -1;
    int32_t m_copyPrecedence = 0;
    int32_t m_value12 = -1;
    int32_t m_value13 = 0;
    int32_t m_queryKind = 0;
    int32_t m_value15 = 0;
};

// One archive file of a by-time answer.
struct ArchFileListByTimeElement_t {
    int32_t m_archFileId = 0;
    std::string m_name;  // empty or "Not named" when the file has none
    int32_t m_fendralId = 0;
    int32_t m_storagePolicyId = 0;
    int32_t m_copyId = 0;
    int32_t m_appId = 0;
    int32_t m_dataType = 0;  // 1 data, 4 logs, 6 snapshot metadata
    int32_t m_createTime = 0;
    int32_t m_jobId = 0;
    int32_t m_selection = 0;
    int64_t m_value1 = 0;
    int64_t m_value2 = 0;
    int32_t m_snapData = 0;
    int32_t m_snapCopy = 0;
    int32_t m_sourceSnapJob = 0;
    int32_t m_flags = 0;  // 0x200: block-level backup copy
    int32_t m_lastValue = 0;
};

struct GetArchFileListByTimeRet_t {
    std::vector<ArchFileListByTimeElement_t> m_files;
};

// The query for the archive files of one job.
struct GetArchFileListForJobArgsFD_t {
    int64_t m_fendralId = 0;
    int64_t m_jobId = 0;
    std::vector<int32_t> m_fileTypes;  // data types, but not 0
    int64_t m_value4 = 0;
};

// One archive file of a job in the answer.
struct GetArchFileListForJobRetFD_t {
    int64_t m_leadingId = 0;
    int64_t m_size = 0;
    uint64_t m_archFileId = 0;
    int64_t m_furtherId = 0;
    uint64_t m_fileType = 0;  // a data type
    bool m_isSnapData = false;
    std::string m_name;  // empty or "Not Named" when the file has no name
};

// The instance's archive files after a given one.
struct GetArchFileListForInstanceArgs_t {
    uint64_t m_archFileId = 0;
    uint64_t m_secondId = 0;
    int64_t m_flag = 0;
    int64_t m_value4 = 0;
    int64_t m_value5 = 0;
    int64_t m_value6 = 0;
    std::string m_text;
};

struct ArchFileInfo_t {
    std::string m_name;
    int32_t m_subclientId = 0;
    int32_t m_fileType = 0;
    uint64_t m_archFileId = 0;
};

struct GetArchFileListForInstanceRet_t {
    std::vector<ArchFileInfo_t> m_files;
};

// The last archive file of an application before a time.
struct GetLastAfileByAppArgs_t {
    int64_t m_appId = 0;
    int64_t m_fendralId = 0;
    int64_t m_time = 0;
    int64_t m_value4 = 0;
    int64_t m_value5 = 0;
    int64_t m_value6 = 0;
};

struct GetLastAfileByAppRet_t {
    int64_t m_archFileId = 0;
    int64_t m_jobId = 0;
    std::string m_name;
    std::string m_path;
    int64_t m_value1 = 0;
    int64_t m_value2 = 0;
    int64_t m_lastArchTime = 0;
    int64_t m_value4 = 0;
};

// A storage-policy copy to its copy precedence.
struct ConvertCopyIdToCopyPrecedenceArgsFD_t {
    int64_t m_storagePolicyId;
    int64_t m_copyId;
};

struct ConvertCopyIdToCopyPrecedenceRetFD_t {
    int64_t m_copyPrecedence;
};
