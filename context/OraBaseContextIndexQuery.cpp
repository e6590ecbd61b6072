#include "context/OraBaseContext.h"
#include "common/ShownText.h"

#include <algorithm>
#include <cstring>
#include <list>
#include <memory>
#include <string>

#include "appmgr/OracleInstance.h"
#include "common/LogWriter.h"
#include "common/MakeString.h"
#include "common/OracleProp_t.h"
#include "common/ShownFormat.h"
#include "context/ContextFailure.h"
#include "context/FetchIndexInfoSendResOra.h"
#include "context/IndexPaths.h"
#include "context/TableBrowseLists.h"
#include "event/EvEvent.h"
#include "index/FetchIndexInfo.h"
#include "index/FetchIndexInfoResp.h"
#include "jobmgr/EvRstTask.h"
#include "msg/MessageFamilies.h"

namespace {

const char* const c_tag = "OraBaseContext::FetchInfoFromIndexQuery";
const char* const c_sig = "TAVError OraBaseContext::FetchInfoFromIndexQuery(std::string&, const unsigned int&)";
const char* const c_op = "FetchInfoFromIndexQuery";
const char* const c_callbackTag = "OraBaseContext::FetchIndexInfoCallBack";

const uint32_t c_allInitFlags = 0xffffffff;
const uint32_t c_lookupInitFlags = 0x18040;
const uint32_t c_cacheTypeSnapMetadata = 2;

size_t CountAfterFirst(const std::string& path, char separator)
{
    return path.empty() ? 0 : static_cast<size_t>(std::count(path.begin() + 1, path.end(), separator));
}

}  // namespace

bool OraBaseContext::IsTablePathFiltered(const std::string& path) const
{
    // A filter names whole components: "/X/SCOTT/EMP" keeps "/X/SCOTT/EMP2/USERS".
    for (const std::string& filter : m_tableFilterPaths) {
        if (filter.empty())
            continue;
        const char separator = filter[0];
        for (size_t at = path.find(filter); at != std::string::npos; at = path.find(filter, at + 1)) {
            const size_t end = at + filter.size();
            if (end == path.size() || path[end] == separator || filter.back() == separator)
                return true;
        }
    }
    return false;
}

void OraBaseContext::ApplyIndexItem(const std::string& path, const char* tag)
{
    if (path.empty())
        return;
    const char separator = path[0];
    if (idxpath::IsDependencyPath(path)) {
        InsertTableSpaceInGraph(path.c_str(), separator);
        return;
    }
    if (!m_tableLists && !m_tableRestoreOptions)
        return;

    const size_t separators = CountAfterFirst(path, separator);
    const std::string marker = std::string(1, separator) + idxpath::c_tableViewMarker;
    const size_t markerAt = path.find(marker);
    size_t start = 0;
    if (markerAt != std::string::npos) {
        if (separators < 4)
            return;
        start = markerAt + marker.size();
    } else if (separators < 3) {
        return;
    }
    // From `start`, a separator: the first component is not used, then the
    // user, the table and, whole, the tablespace.
    const size_t userAt = path.find(separator, start + 1);
    const size_t tableAt = userAt == std::string::npos ? userAt : path.find(separator, userAt + 1);
    const size_t spaceAt = tableAt == std::string::npos ? tableAt : path.find(separator, tableAt + 1);
    if (path.empty() || path[start] != separator || spaceAt == std::string::npos)
        return;
    const std::string user = path.substr(userAt + 1, tableAt - userAt - 1);
    const std::string table = path.substr(tableAt + 1, spaceAt - tableAt - 1);
    const std::string tablespace = path.substr(spaceAt + 1);

    std::unique_ptr<TableBrowseLists> ownLists;
    TableBrowseLists* lists = m_tableLists;
    if (!lists) {
        ownLists.reset(new TableBrowseLists(*m_tableRestoreOptions, m_tablespaceGraph));
        lists = ownLists.get();
    }
    lists->AddTablespace(tablespace);
    switch (lists->AddTable(user, table)) {
    case TableBrowseLists::eNewUser:
        ORA_DEBUG(Ev(), tag, "User: %s table %s ", user, table);
        break;
    case TableBrowseLists::eAlreadyAdded:
        ORA_DEBUG(Ev(), tag, "skipping table %s from the list as already added ", table);
        break;
    case TableBrowseLists::eTableAdded:
        ORA_DEBUG(Ev(), tag, "User: %s Adding table %s to list ", user, table);
        break;
    }
}

void OraBaseContext::InsertTableSpaceInGraph(const char* path, const char& separator)
{
    const std::string text = path ? path : "";
    if (CountAfterFirst(text, separator) != 3)
        return;
    const size_t last = text.rfind(separator);
    const size_t beforeLast = text.rfind(separator, last - 1);
    const std::string b = text.substr(last + 1);
    const std::string a = text.substr(beforeLast + 1, last - beforeLast - 1);
    if (m_tableLists) {
        m_tableLists->Graph().Insert(b, a);
        return;
    }
    TablespaceGraph graph(m_tablespaceGraph);
    graph.Insert(b, a);
    graph.Flush();
}

int OraBaseContext::FetchIndexInfoCallBack(FetchIndexInfoResp* batch)
{
    static uint32_t calls = 0;
    IdxMetadata::RegisterSubsystem();
    ++calls;
    const size_t count = batch ? batch->items.size() : 0;
    ORA_DEBUG_LVL(Ev(), c_callbackTag, 3, "Processing callback data.. (%u) = %d", static_cast<unsigned>(count),
                  static_cast<int>(calls));
    if (!batch)
        return 0;
    // A batch handed in outside a query still indexes the lists only once.
    std::unique_ptr<TableBrowseLists> ownLists;
    std::unique_ptr<TableBrowseLists::Lend> lend;
    if (!m_tableLists && m_tableRestoreOptions) {
        ownLists.reset(new TableBrowseLists(*m_tableRestoreOptions, m_tablespaceGraph));
        lend.reset(new TableBrowseLists::Lend(m_tableLists, *ownLists));
    }
    for (const FInfoRespItem& item : batch->items) {
        if (!item.valid) {
            ORA_DEBUG(Ev(), c_callbackTag, "Invalid response.");
            continue;
        }
        if (IsTablePathFiltered(item.path)) {
            ORA_DEBUG_LVL(Ev(), c_callbackTag, 3, "Path %s is filtered from Browse", item.path);
            continue;
        }
        ORA_DEBUG_LVL(Ev(), c_callbackTag, 3, "idxArchInfo->path = %s , meta size=%d", item.path,
                      item.metaData.empty() ? 1 : 0);
        for (const MetaData& meta : item.metaData)
            ORA_DEBUG_LVL(Ev(), c_callbackTag, 2, "path = %s, id = %d, indexEntity.metaData.begin()->value = %s",
                          item.path, meta.id, meta.value);
        ORA_DEBUG_LVL(Ev(), c_callbackTag, 2, "BrowsePath pSrc [%s]", item.path);
        if (item.path.empty()) {
            ORA_DEBUG(Ev(), c_callbackTag, "BrowsePath has zero length");
            continue;
        }
        ApplyIndexItem(item.path, c_callbackTag);
    }
    return 0;
}

TAVError OraBaseContext::FetchInfoFromIndexQuery(std::string& host, const unsigned int& lastSubclientId)
{
    if (!m_rstTask || !m_tableRestoreOptions)
        return ctxfail::Text(true, c_op, c_sig, __LINE__,
                             ORA_MAKE_STRING("No table restore options to fill from the index"));
    // A value not held keeps its preset; a query that failed would ask the
    // index about another time, type or instance, or leave the dependencies out.
    int64_t fromTime = 0;
    if (ctxfail::TaskReadFailed(m_rstTask->getBrowseFromTime(fromTime)))
        return ctxfail::ReadFailed(c_op, c_sig, __LINE__, ctxfail::c_restoreTaskValue, "browse from-time");
    int64_t appType = 0;
    if (ctxfail::TaskReadFailed(m_rstTask->getSrcAppType(appType)))
        return ctxfail::ReadFailed(c_op, c_sig, __LINE__, ctxfail::c_restoreTaskValue, "source application type");

    std::list<std::string> queries;
    for (const char* path = m_rstTask->getFirstPath(RP_SOURCE); path; path = m_rstTask->getNextPath()) {
        const std::string pattern = idxpath::c_tableView + std::string(path) + "/*";
        ORA_DEBUG_LVL(Ev(), c_tag, 3, "RP_SOURCE: path = [%s]", pattern);
        queries.push_back(pattern);
        queries.push_back(idxpath::Backslashed(pattern));
    }

    AllocateOracleProp();
    OracleProp_t& prop = *m_oraProp;
    OracleInstance* instance = GetOracleInstance();
    if (prop.m_oraVersion.empty() && instance && PropertyQueryFailed(instance->getOracleVersion(prop.m_oraVersion)))
        return ctxfail::ReadFailed(c_op, c_sig, __LINE__, ctxfail::c_instanceProperty, "getOracleVersion");
    if (prop.m_sid.empty() && instance && PropertyQueryFailed(instance->getOracleSid(prop.m_sid)))
        return ctxfail::ReadFailed(c_op, c_sig, __LINE__, ctxfail::c_instanceProperty, "getOracleSid");
    if (idxpath::HasDependencies(prop.m_oraVersion)) {
        const std::string pattern = idxpath::c_dependencyRoot + prop.m_sid + "/**/*";
        ORA_DEBUG_LVL(Ev(), c_tag, 2, "tablespace_pattern = [%s]", pattern);
        queries.push_back(pattern);
        queries.push_back(idxpath::Backslashed(pattern));
    } else {
        ORA_LOG(0, c_sig, __LINE__, "tablespace_pattern = [%s] not added as Oracle [%s] not requires",
                idxpath::c_dependencyRoot, prop.m_oraVersion);
    }

    m_tableFilterPaths.clear();
    for (const char* path = m_rstTask->getFirstPath(RP_FILTER); path; path = m_rstTask->getNextPath()) {
        const std::string filter = idxpath::c_tableView + std::string(path);
        ORA_DEBUG_LVL(Ev(), c_tag, 3, "RP_FILTER: path = [%s]", filter);
        m_tableFilterPaths.push_back(filter);
        m_tableFilterPaths.push_back(idxpath::Backslashed(filter));
    }

    std::unique_ptr<FetchIndexInfo> lookup(new FetchIndexInfo());
    std::unique_ptr<FetchIndexInfoSendResOra> callback(new FetchIndexInfoSendResOra(*this));
    lookup->clearInitFlags(c_allInitFlags);
    lookup->setInitFlags(c_lookupInitFlags);
    if (m_snapshotKind == 1) {
        ORA_DEBUG(Ev(), c_tag, "Setting cachetype to ensnap metadata");
        lookup->setCacheType(c_cacheTypeSnapMetadata);
    }
    const uint32_t fendralId = static_cast<uint32_t>(GetFendralId());
    if (lookup->init(host, fendralId, lastSubclientId, static_cast<uint32_t>(fromTime),
                     static_cast<uint32_t>(appType)) != 0) {
        ORA_DEBUG(Ev(), c_tag, "FetchIndexInfo::init(%s,%ld,%u,%ld,%ld) failed ", host, static_cast<long>(fendralId),
                  lastSubclientId, static_cast<long>(static_cast<uint32_t>(fromTime)),
                  static_cast<long>(static_cast<uint32_t>(appType)));
        return ctxfail::Text(true, c_op, c_sig, __LINE__,
                             ORA_MAKE_STRING("Error establishing connecting with Quayhost for index query"));
    }
    {
        TableBrowseLists lists(*m_tableRestoreOptions, m_tablespaceGraph);
        TableBrowseLists::Lend lend(m_tableLists, lists);
        if (lookup->lookup(queries, callback.get()) != 0)
            return idxpath::LookupFailure(c_op, c_sig, __LINE__, "FetchIndexInfo::lookup() failed");
    }
    if (m_tableRestoreOptions->m_tablespaces.empty() || m_tableRestoreOptions->m_tables.empty())
        return idxpath::LookupFailure(c_op, c_sig, __LINE__, "FetchIndexInfo::lookup return TsList/TblInfo empty");
    ORA_DEBUG(Ev(), c_tag, "fetchInfo lookup completed");
    return TAVError::Success();
}
