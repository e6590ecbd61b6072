#pragma once

#include <cstdint>

#include "common/ArchDataTypes.h"

// The archive manager's query for archive files by time. Header-only: the
// archive-manager stand-in reads it too. The data type is the caller's to set.
struct GetArchFileListByTimeArgs_t {
    int32_t m_value1 = 0;
    int32_t m_appId = 0;
    int32_t m_value3 = 0;
    int32_t m_instanceId = 0;
    int32_t m_appType = 0;
    int32_t m_clientId = 0;
    int32_t m_dataType;  // archtype::c_*
    int64_t m_beforeTime = 0;
    int64_t m_fromTime = 0;
    int32_t m_value10 = -1;
    int32_t m_copyPrecedence = 0;
    int32_t m_value12 = -1;
    int32_t m_value13 = 0;
    int32_t m_queryKind = 0;
    int32_t m_value15 = 0;
};
