#pragma once

#include <string>
#include <unordered_map>
#include <unordered_set>
#include <vector>

#include "context/TablespaceGraph.h"

class TableInfo;
class TableRestoreOptions;

// What one browse or index query of a table-level restore adds to: the
// record's tables to restore and tablespace names, and the context's
// tablespace graph. It indexes what they hold when it starts, so that each
// answered path costs the same however long the lists grow; Flush writes the
// graph back (the two lists are filled in place).
class TableBrowseLists {
public:
    enum TableOutcome { eNewUser, eTableAdded, eAlreadyAdded };

    TableBrowseLists(TableRestoreOptions& options, std::vector<std::string>& tablespaceGraph);

    // Appends the tablespace unless the list holds it already.
    void AddTablespace(const std::string& name);
    // Adds the table to its user's entry (a new entry for a new user).
    TableOutcome AddTable(const std::string& user, const std::string& table);
    TablespaceGraph& Graph() { return m_graph; }
    void Flush() { m_graph.Flush(); }

    // Lends `lists` through `slot` for a scope; at its end the graph is
    // written back and the slot emptied, on every way out.
    class Lend {
    public:
        Lend(TableBrowseLists*& slot, TableBrowseLists& lists) : m_slot(slot), m_lists(lists) { m_slot = &lists; }
        ~Lend()
        {
            m_lists.Flush();
            m_slot = nullptr;
        }
        Lend(const Lend&) = delete;
        Lend& operator=(const Lend&) = delete;

    private:
        TableBrowseLists*& m_slot;
        TableBrowseLists& m_lists;
    };

private:
    struct UserTables {
        TableInfo* entry;
        std::unordered_set<std::string> names;  // the ","-separated elements of its table names
    };

    TableRestoreOptions& m_options;
    TablespaceGraph m_graph;
    std::unordered_set<std::string> m_tablespaces;
    std::unordered_map<std::string, UserTables> m_users;  // the first entry of each user
};
