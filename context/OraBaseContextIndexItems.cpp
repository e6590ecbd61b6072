/*
 * Turns index paths into Oracle table restore lists and tablespace dependency links.
 * FetchIndexInfoCallBack walks each batch, drops invalid, filtered or empty entries and hands the
 * rest to ApplyIndexItem. ApplyIndexItem sends dependency paths to InsertTableSpaceInGraph and
 * splits other paths into user, table and tablespace for a TableBrowseLists. Both writers use
 * m_tableLists when one is lent to the context, and otherwise build their own over
 * m_tableRestoreOptions and m_tablespaceGraph. Each path or filter uses its own first character as
 * separator, so forward and backslashed forms are handled alike.
 */
#include "context/OraBaseContext.h"

#include <algorithm>
#include <memory>
#include <string>

#include "common/LogWriter.h"
#include "common/RawEventArguments.h"
#include "common/ShownFormat.h"
#include "context/IndexPaths.h"
#include "context/TableBrowseLists.h"
#include "event/EvEvent.h"
#include "index/FetchIndexInfoResp.h"
#include "msg/MessageFamilies.h"

// An index entry, from a lookup's batch or a browse's answer, goes into the
// table restore's lists or the tablespace dependencies.
namespace {

const char* const c_callbackTag = "OraBaseContext::FetchIndexInfoCallBack";

// Counts separators past the first character, leaving out the leading one: "/DB/SCOTT/EMP/USERS"
// gives 3, and an empty path gives 0.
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
        // Every occurrence of the filter is tried, not only the first. An occurrence counts when
        // it ends the path, is followed by the filter's own separator, or the filter itself ends
        // in one.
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
    // The path's first character is its separator. Dependency paths go only to the tablespace
    // graph, never to the table lists.
    const char separator = path[0];
    if (idxpath::IsDependencyPath(path)) {
        InsertTableSpaceInGraph(path.c_str(), separator);
        return;
    }
    // With neither a lent list nor restore options there is nothing to fill.
    if (!m_tableLists && !m_tableRestoreOptions)
        return;

    const size_t separators = CountAfterFirst(path, separator);
    const std::string marker = std::string(1, separator) + idxpath::c_tableViewMarker;
    const size_t markerAt = path.find(marker);
    size_t start = 0;
    // A path holding the table-view marker is parsed from just after the marker and needs four
    // separators instead of three.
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
    // The character at start must itself be a separator and all three separators must be found,
    // otherwise the entry is dropped. Example: "/DB/SCOTT/EMP/USERS" from start 0 gives userAt 3,
    // tableAt 9 and spaceAt 13, so the user is SCOTT, the table EMP and the tablespace USERS.
    if (path.empty() || path[start] != separator || spaceAt == std::string::npos)
        return;
    const std::string user = path.substr(userAt + 1, tableAt - userAt - 1);
    const std::string table = path.substr(tableAt + 1, spaceAt - tableAt - 1);
    const std::string tablespace = path.substr(spaceAt + 1);

    // Without a lent list, a temporary one is built for this single entry and destroyed on return.
    // FetchIndexInfoCallBack lends one so that a batch does not build a list per item.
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
    // Only paths with exactly three separators past the first are used, and their last two
    // components are inserted, last first. Example: "/R/SID/TS1/TS2" inserts ("TS2", "TS1").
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
    // Without a lent list the graph is wrapped over m_tablespaceGraph and flushed at once, one
    // insert per call.
    TablespaceGraph graph(m_tablespaceGraph);
    graph.Insert(b, a);
    graph.Flush();
}

int OraBaseContext::FetchIndexInfoCallBack(FetchIndexInfoResp* batch)
{
    // Counts calls across every context in the process and is used only in the log line.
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
    // Declared after ownLists, so the loan ends before the lists it lends are destroyed.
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
        // Filtering uses m_tableFilterPaths as FetchInfoFromIndexQuery last set them.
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
    // Every batch, including a null one, returns 0.
    return 0;
}
