/*
 * Fills a table-level restore's table and tablespace lists without duplicates. Sets built once in
 * the constructor from the lists' contents do the duplicate checks, and tablespace dependencies go
 * to the graph, which Flush writes back.
 */
#include "context/TableBrowseLists.h"

#include "context/TableRestoreOptions.h"

namespace {

// Splits at every comma and inserts each piece, empty ones included: "a,,b" adds "a", "" and "b",
// and an empty text adds "".
void AddElements(std::unordered_set<std::string>& into, const std::string& text)
{
    size_t start = 0;
    for (;;) {
        const size_t comma = text.find(',', start);
        into.insert(text.substr(start, comma == std::string::npos ? std::string::npos : comma - start));
        if (comma == std::string::npos)
            return;
        start = comma + 1;
    }
}

}  // namespace

TableBrowseLists::TableBrowseLists(TableRestoreOptions& options, std::vector<std::string>& tablespaceGraph)
    : m_options(options), m_graph(tablespaceGraph)
{
    for (const std::string& name : options.m_tablespaces)
        m_tablespaces.insert(name);
    for (TableInfo& info : options.m_tables) {
        // Only a user's first entry is indexed; a later entry with the same user name is neither
        // pointed to nor has its tables added to the set.
        auto inserted = m_users.emplace(info.m_userName, UserTables{&info, {}});
        if (inserted.second)
            AddElements(inserted.first->second.names, info.m_tableNames);
    }
}

void TableBrowseLists::AddTablespace(const std::string& name)
{
    if (m_tablespaces.insert(name).second)
        m_options.m_tablespaces.push_back(name);
}

TableBrowseLists::TableOutcome TableBrowseLists::AddTable(const std::string& user, const std::string& table)
{
    auto found = m_users.find(user);
    if (found == m_users.end()) {
        // m_tables is a std::list, so the pointer to back() stays valid as more entries are
        // pushed.
        m_options.m_tables.push_back(TableInfo(user, table));
        UserTables& added = m_users[user];
        added.entry = &m_options.m_tables.back();
        AddElements(added.names, table);
        return eNewUser;
    }
    UserTables& known = found->second;
    // Only a single name is checked against the set; a text holding a comma is appended whole even
    // when all its elements are already known.
    if (table.find(',') == std::string::npos && known.names.count(table))
        return eAlreadyAdded;
    known.entry->m_tableNames += ",";
    known.entry->m_tableNames += table;
    AddElements(known.names, table);
    return eTableAdded;
}
