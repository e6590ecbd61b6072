// The indexing server's answer to the browse of a table-level restore, as
// ReadTblBrowseResult reads it. The input's first line holds the task's
// filter paths (split at ';'); every further line is an item path of the
// current response, except "#<type>", which starts a response of that type,
// "!", which starts one without a result, and "+<list>", the dependency list
// of the item before. Whatever the answer, the lists it fills are bounded by
// the usable items, every name comes from an item of a usable response,
// filtering only takes away, and the answer succeeds exactly when it found
// tables and tablespaces.
#include <cstdlib>
#include <map>
#include <set>
#include <string>
#include <vector>

#include "FuzzContext.h"
#include "FuzzSupport.h"
#include "context/TableRestoreOptions.h"
#include "jobmgr/EvRstTask.h"
#include "msg/databrowse/BrowseData.h"
#include "msg/databrowse/BrowseResponse.h"
#include "msg/databrowse/BrowseResponseList.h"
#include "sim/SimJobManager.h"

namespace {

const size_t c_maxInput = 16 * 1024;
const size_t c_maxLines = 512;
const uint64_t c_jobId = 77;

typedef databrowse::BrowseResponseList L;
typedef databrowse::BrowseResponse R;
typedef databrowse::BrowseData D;

using fuzz::Check;

class BrowseContext : public fuzz::FuzzContext {
public:
    explicit BrowseContext(bool withFilters)
    {
        m_tableRestoreOptions.reset(new TableRestoreOptions());
        if (withFilters)
            SetRstTask(new EvRstTask(c_jobId, 0, nullptr, false));
    }
    const std::vector<std::string>& Groups() const { return m_tablespaceGraph; }
};

// What one reading left: each user's table names, the tablespaces and the
// names in dependency groups.
struct Outcome {
    int result = 0;
    std::map<std::string, std::set<std::string>> tables;
    std::set<std::string> tablespaces;
    std::set<std::string> grouped;
    size_t entries = 0;
    size_t tablespaceCount = 0;
    size_t groups = 0;
};

Outcome Read(const L& answer, bool withFilters)
{
    BrowseContext context(withFilters);
    Outcome out;
    L copy(answer);
    out.result = context.ReadTblBrowseResult(&copy);
    const TableRestoreOptions& options = *context.GetTableRestoreOptions();
    out.entries = options.m_tables.size();
    for (const TableInfo& info : options.m_tables)
        for (const std::string& name : fuzz::Split(info.m_tableNames, ','))
            out.tables[info.m_userName].insert(name);
    out.tablespaceCount = options.m_tablespaces.size();
    out.tablespaces.insert(options.m_tablespaces.begin(), options.m_tablespaces.end());
    out.groups = context.Groups().size();
    for (const std::string& group : context.Groups())
        for (const std::string& name : fuzz::Split(group, ','))
            out.grouped.insert(name);
    return out;
}

template <typename Set>
bool Within(const Set& part, const Set& whole)
{
    for (const auto& item : part)
        if (!whole.count(item))
            return false;
    return true;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    if (size > c_maxInput)
        return 0;
    fuzz::ResetSimulation();
    const std::vector<std::string> lines = fuzz::Lines(data, size, c_maxLines);
    if (lines.empty())
        return 0;
    for (const std::string& filter : fuzz::Split(lines[0], ';'))
        if (!filter.empty())
            sim::JobManager().AddPath(c_jobId, RP_FILTER, filter);

    L answer;
    CNMessageList& responses =
        *answer.getlistobject(L::c_responsesField, L::c_responsesTag, L::c_classCheck, L::c_responsesCheck, true);
    CNMessageList* items = nullptr;
    // The items of usable responses (type 0, with a result), one per line.
    std::string usable;
    size_t usableItems = 0;
    bool usableResponse = false;
    for (size_t i = 1; i < lines.size(); ++i) {
        const std::string& line = lines[i];
        if (!line.empty() && (line[0] == '#' || line[0] == '!')) {
            responses.push_back(R());
            CNMessageBase& response = responses.back();
            const int64_t type = line[0] == '#' ? std::atoll(line.c_str() + 1) : 0;
            response.setint64(R::c_typeField, R::c_typeTag, type, R::c_classCheck, R::c_typeCheck);
            items = nullptr;
            usableResponse = false;
            if (line[0] == '!')
                continue;
            CNMessageBase* result = response.getObject(R::c_resultField, R::c_resultTag, R::c_classCheck,
                                                       R::c_resultCheck, true, R::Result::c_class, R::Result::c_number);
            items = result->getlistobject(R::Result::c_itemsField, R::Result::c_itemsTag, R::Result::c_classCheck,
                                          R::Result::c_itemsCheck, true);
            usableResponse = type == 0;
            continue;
        }
        if (!items)
            continue;
        if (!line.empty() && line[0] == '+') {
            if (!items->empty())
                items->back().setstring(D::c_depsField, D::c_depsTag, line.substr(1), D::c_classCheck, D::c_depsCheck);
            continue;
        }
        items->push_back(D());
        items->back().setstring(D::c_pathField, D::c_pathTag, line, D::c_classCheck, D::c_pathCheck);
        if (usableResponse) {
            usable += line + "\n";
            ++usableItems;
        }
    }

    const Outcome filtered = Read(answer, true);
    Check(filtered.result == ((filtered.entries && filtered.tablespaceCount) ? 0 : -1));
    // One entry per user, one tablespace per item at most, each name once.
    Check(filtered.entries == filtered.tables.size() && filtered.entries <= usableItems);
    Check(filtered.tablespaceCount == filtered.tablespaces.size() && filtered.tablespaceCount <= usableItems);
    Check(filtered.groups <= usableItems);
    for (const auto& user : filtered.tables) {
        Check(usable.find(user.first) != std::string::npos);
        for (const std::string& table : user.second)
            Check(usable.find(table) != std::string::npos);
    }
    for (const std::string& name : filtered.tablespaces)
        Check(usable.find(name) != std::string::npos);
    for (const std::string& name : filtered.grouped)
        Check(usable.find(name) != std::string::npos);

    // The same answer without the filters holds all of the above and more.
    const Outcome whole = Read(answer, false);
    Check(Within(filtered.tablespaces, whole.tablespaces) && Within(filtered.grouped, whole.grouped));
    for (const auto& user : filtered.tables) {
        const auto found = whole.tables.find(user.first);
        Check(found != whole.tables.end() && Within(user.second, found->second));
    }
    return 0;
}
