// What the browse and index answers of a table-level restore add to the
// record's lists, through TableBrowseLists. The input's first line holds the
// tablespaces already listed (split at ';'), the second the table entries
// already there ("user=tables", split at ';'); every further line is an
// answer: "T<name>" a tablespace, "U<user> <table>" a table (split at the
// first blank). Each answer must do what the rule says over the lists as they
// stand: a tablespace is appended unless listed; a table of a user without an
// entry makes a new entry, one already among the ","-separated names of the
// user's first entry is already added, any other is appended to that entry.
#include <algorithm>
#include <iterator>
#include <list>
#include <string>
#include <vector>

#include "FuzzSupport.h"
#include "context/TableBrowseLists.h"
#include "context/TableRestoreOptions.h"

namespace {

using fuzz::Check;

const size_t c_maxInput = 8 * 1024;
const size_t c_maxLines = 256;

struct Entry {
    std::string user;
    std::string tables;
};

// The rule, by a search of the lists as they stand.
TableBrowseLists::TableOutcome AddTable(std::vector<Entry>& entries, const std::string& user, const std::string& table)
{
    const auto first =
        std::find_if(entries.begin(), entries.end(), [&](const Entry& entry) { return entry.user == user; });
    if (first == entries.end()) {
        entries.push_back({user, table});
        return TableBrowseLists::eNewUser;
    }
    const std::vector<std::string> names = fuzz::Split(first->tables, ',');
    if (table.find(',') == std::string::npos && std::find(names.begin(), names.end(), table) != names.end())
        return TableBrowseLists::eAlreadyAdded;
    first->tables += "," + table;
    return TableBrowseLists::eTableAdded;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    if (size > c_maxInput)
        return 0;
    const std::vector<std::string> lines = fuzz::Lines(data, size, c_maxLines);
    TableRestoreOptions options;
    std::vector<std::string> tablespaces;
    std::vector<Entry> entries;
    if (!lines.empty() && !lines[0].empty())
        for (const std::string& name : fuzz::Split(lines[0], ';'))
            tablespaces.push_back(name);
    if (lines.size() > 1 && !lines[1].empty())
        for (const std::string& entry : fuzz::Split(lines[1], ';')) {
            const size_t eq = entry.find('=');
            entries.push_back({entry.substr(0, eq), eq == std::string::npos ? std::string() : entry.substr(eq + 1)});
        }
    options.m_tablespaces.assign(tablespaces.begin(), tablespaces.end());
    for (const Entry& entry : entries)
        options.m_tables.push_back(TableInfo(entry.user, entry.tables));

    std::vector<std::string> graph;
    TableBrowseLists lists(options, graph);
    for (size_t i = 2; i < lines.size(); ++i) {
        const std::string& line = lines[i];
        if (line.empty())
            continue;
        if (line[0] == 'T') {
            const std::string name = line.substr(1);
            lists.AddTablespace(name);
            if (std::find(tablespaces.begin(), tablespaces.end(), name) == tablespaces.end())
                tablespaces.push_back(name);
        } else if (line[0] == 'U') {
            const size_t blank = line.find(' ');
            const std::string user = line.substr(1, blank == std::string::npos ? std::string::npos : blank - 1);
            const std::string table = blank == std::string::npos ? std::string() : line.substr(blank + 1);
            Check(lists.AddTable(user, table) == AddTable(entries, user, table));
        }
    }
    Check(
        std::equal(options.m_tablespaces.begin(), options.m_tablespaces.end(), tablespaces.begin(), tablespaces.end()));
    Check(options.m_tables.size() == entries.size());
    auto entry = entries.begin();
    for (const TableInfo& info : options.m_tables) {
        Check(info.m_userName == entry->user && info.m_tableNames == entry->tables);
        ++entry;
    }
    return 0;
}
