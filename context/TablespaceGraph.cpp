/*
 * Keeps tablespace dependency groups as a union-find over group indices. Each name element maps to
 * the group it was added to, and Root follows parent links to the standing group, shortening the
 * path as it goes. Insert either adds names to a group or splices one group's names into another.
 * Flush rewrites the caller's vector with the live groups' joined names, in group order.
 */
#include "context/TablespaceGraph.h"

#include <utility>

namespace {

const size_t c_none = static_cast<size_t>(-1);

// Splits the same way as AddElements: "a,b" gives {"a","b"} and "" gives {""}.
std::vector<std::string> Elements(const std::string& text)
{
    std::vector<std::string> out;
    size_t start = 0;
    for (;;) {
        const size_t comma = text.find(',', start);
        out.push_back(text.substr(start, comma == std::string::npos ? std::string::npos : comma - start));
        if (comma == std::string::npos)
            return out;
        start = comma + 1;
    }
}

}  // namespace

TablespaceGraph::TablespaceGraph(std::vector<std::string>& groups) : m_target(groups)
{
    for (const std::string& text : groups) {
        const size_t id = m_groups.size();
        m_groups.push_back({{}, id, true});
        for (const std::string& name : Elements(text))
            AddName(id, name);
    }
}

// First walks up to the group that is its own parent, then repoints every group on the way at it,
// so a later lookup takes one step.
size_t TablespaceGraph::Root(size_t group)
{
    size_t root = group;
    while (m_groups[root].parent != root)
        root = m_groups[root].parent;
    while (m_groups[group].parent != root) {
        const size_t next = m_groups[group].parent;
        m_groups[group].parent = root;
        group = next;
    }
    return root;
}

size_t TablespaceGraph::GroupOf(const std::string& name)
{
    if (name.find(',') != std::string::npos)
        return c_none;  // never one whole element
    auto it = m_groupOf.find(name);
    // m_groupOf may still name a merged group; Root resolves it to the group standing now.
    return it == m_groupOf.end() ? c_none : Root(it->second);
}

void TablespaceGraph::AddName(size_t group, const std::string& name)
{
    m_groups[group].names.push_back(name);
    // Each element of a ","-joined name is indexed on its own, while the group keeps the name text
    // whole.
    for (const std::string& element : Elements(name))
        m_groupOf[element] = group;
}

void TablespaceGraph::Insert(const std::string& b, const std::string& a)
{
    const size_t groupB = GroupOf(b);
    const size_t groupA = GroupOf(a);
    // Example: with B in group 0 and A unknown, A joins group 0. With both unknown, they form a
    // new group holding B, then A. When both are already in the same group, nothing changes.
    if (groupB != c_none && groupA == c_none) {
        AddName(groupB, a);
    } else if (groupB == c_none && groupA != c_none) {
        AddName(groupA, b);
    } else if (groupB == c_none) {
        const size_t id = m_groups.size();
        m_groups.push_back({{}, id, true});
        AddName(id, b);
        AddName(id, a);
    } else if (groupB != groupA) {
        std::list<std::string>& into = m_groups[groupB].names;
        into.splice(into.end(), m_groups[groupA].names);
        m_groups[groupA].live = false;
        m_groups[groupA].parent = groupB;
    }
}

void TablespaceGraph::Flush()
{
    // Merged groups are skipped, so their slot disappears and their names appear at B's group's
    // place.
    m_target.clear();
    for (const Group& group : m_groups) {
        if (!group.live)
            continue;
        std::string text;
        bool first = true;
        for (const std::string& name : group.names) {
            if (!first)
                text += ',';
            first = false;
            text += name;
        }
        m_target.push_back(std::move(text));
    }
}
