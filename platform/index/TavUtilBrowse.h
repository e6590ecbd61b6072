#pragma once

#include <cstdint>
#include <functional>
#include <list>
#include <memory>
#include <string>

namespace IdxMetadata {
class IdxMetaData;
}

// Index browse request and answer of the database agents' utility library.
namespace TavUtilBrowse {

struct TavUtilBrowseRequest {
    int32_t m_appType = 0;
    int32_t m_browseKind = 2;
    int32_t m_value2 = 0;
    int32_t m_value3 = 0;
    int32_t m_value4 = 0;
    int32_t m_copyPrecedence = -1;
    int32_t m_value6 = 0;
    uint64_t m_subclientId = 0;
    uint64_t m_jobId = 0;
    bool m_latest = true;
    std::string m_path;
    uint64_t m_toTime = 0;
    std::list<std::string> m_filters;
};

// One item the index answers: for a log backup piece its name (a path) and
// the archive file that holds it.
struct TavUtilBrowseItem {
    std::string m_name;
    int64_t m_archFileId = 0;
    int64_t m_storagePolicyId = 0;
    int64_t m_fendralId = 0;
    int64_t m_createTime = 0;
    int64_t m_appId = 0;
    int64_t m_jobId = 0;
    int64_t m_value1 = 0;
};

struct TavUtilBrowseResponse {
    std::unique_ptr<std::list<TavUtilBrowseItem>> m_items;
    int32_t m_count = 0;
    std::string m_errorText;
    int32_t m_errorCode = -1;
    bool m_done = false;
    std::function<void(const TavUtilBrowseItem&, IdxMetadata::IdxMetaData*)> m_onItem;
};

}  // namespace TavUtilBrowse
