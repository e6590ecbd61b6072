// Index items of a table-level restore as the indexing server hands them to
// the context: the first line of the input holds the filter paths (split at
// ';'), every further line one item path. Whatever the paths, each tablespace
// lands in one dependency group only, and every table and tablespace taken is
// a part of some path.
#include <cstdlib>
#include <set>
#include <string>

#include "FuzzSupport.h"
#include "context/OraBaseContext.h"
#include "context/TableRestoreOptions.h"
#include "event/EvEvent.h"
#include "index/FetchIndexInfoResp.h"

namespace {

class IndexItemContext : public OraBaseContext {
public:
    TAVError PrepareContext() override { return TAVError::Success(); }
    TAVError GetTotalDataStreams(int&) override { return TAVError::Success(); }
    TAVError GetTotalLogStreams(int&) override { return TAVError::Success(); }
    TAVError GetRestoreStreams() override { return TAVError::Success(); }
    std::string GetObjectListToBrowse() override { return ""; }
    TAVError LoadInstance() override { return TAVError::Success(); }

    void Prepare(const std::string& filters)
    {
        m_tableRestoreOptions.reset(new TableRestoreOptions());
        size_t start = 0;
        for (size_t at = filters.find(';');; at = filters.find(';', start)) {
            m_tableFilterPaths.push_back(filters.substr(start, at == std::string::npos ? at : at - start));
            if (at == std::string::npos)
                break;
            start = at + 1;
        }
    }
    const std::vector<std::string>& Groups() const { return m_tablespaceGraph; }
};

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    // A table restore's index answer holds at most some hundred thousand items;
    // bound the input so a run stays quick.
    if (size > 64 * 1024)
        return 0;
    fuzz::ResetSimulation();
    std::string filters, rest;
    fuzz::SplitFirstLine(data, size, filters, rest);

    FetchIndexInfoResp batch;
    size_t start = 0;
    while (start <= rest.size()) {
        const size_t end = rest.find('\n', start);
        FInfoRespItem item;
        item.path = rest.substr(start, end == std::string::npos ? std::string::npos : end - start);
        batch.items.push_back(item);
        if (end == std::string::npos)
            break;
        start = end + 1;
    }

    EvEvent event;
    IndexItemContext context;
    context.SetEvent(&event);
    context.AllocateContextPrivate();
    context.Prepare(filters);
    if (context.FetchIndexInfoCallBack(&batch) != 0)
        std::abort();

    // Names are joined by ',': one that holds a ',' cannot be told apart. A
    // tablespace said to depend on itself stands twice in its new group.
    const bool plainNames = rest.find(',') == std::string::npos;
    std::set<std::string> seen;
    for (const std::string& group : context.Groups()) {
        size_t from = 0;
        std::string previous;
        for (size_t at = group.find(',');; at = group.find(',', from)) {
            const std::string name = group.substr(from, at == std::string::npos ? at : at - from);
            if (rest.find(name) == std::string::npos)
                std::abort();
            if (plainNames && !seen.insert(name).second && !(from != 0 && name == previous))
                std::abort();
            previous = name;
            if (at == std::string::npos)
                break;
            from = at + 1;
        }
    }
    const TableRestoreOptions& options = *context.GetTableRestoreOptions();
    for (const std::string& space : options.m_tablespaces)
        if (rest.find(space) == std::string::npos)
            std::abort();
    for (const TableInfo& table : options.m_tables)
        if (rest.find(table.m_userName) == std::string::npos)
            std::abort();
    return 0;
}
