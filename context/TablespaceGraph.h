#pragma once

#include <list>
#include <string>
#include <unordered_map>
#include <vector>

// The groups of dependent tablespaces of a table-level restore, kept as texts
// of names joined by "," (`groups`), with an index that finds a name's group
// in constant time however many dependencies a database reports.
//
// A dependency of B and A: a name already in a group brings the other into it;
// two groups that meet become one (B's group, then A's, at B's group's place);
// two new names form a new group "B,A" at the end.
class TablespaceGraph {
public:
    // Reads the groups as they stand; Flush writes them back.
    explicit TablespaceGraph(std::vector<std::string>& groups);

    void Insert(const std::string& b, const std::string& a);
    void Flush();

private:
    struct Group {
        std::list<std::string> names;  // spliced, so that a merge costs the same for any group size
        size_t parent;                 // the group it was merged into; itself while it stands
        bool live;
    };

    size_t Root(size_t group);
    // The group holding `name` as one whole ","-separated element, or npos.
    size_t GroupOf(const std::string& name);
    void AddName(size_t group, const std::string& name);

    std::vector<std::string>& m_target;
    std::vector<Group> m_groups;  // in list order; merged groups stay as forwarders
    std::unordered_map<std::string, size_t> m_groupOf;
};
