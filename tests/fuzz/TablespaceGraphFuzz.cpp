// The dependencies between tablespaces that the database answers for a
// table-level restore, gathered into groups by TablespaceGraph. The input's
// first line holds the groups already known, split at ';'; every further line
// is one dependency "B A" (split at its first blank). The graph must give
// what the rule gives over the groups as texts: a name already in a group
// (as one whole ","-separated element) brings the other into it, two groups
// that meet become one (B's, then A's, at B's place), two new names form a
// group "B,A" at the end. A name held by more than one group leaves the rule
// without one answer; from then on only what no rule changes is checked:
// every name given stays in some group, and no other name appears.
#include <algorithm>
#include <string>
#include <vector>

#include "FuzzSupport.h"
#include "context/TablespaceGraph.h"

namespace {

using fuzz::Check;

const size_t c_maxInput = 8 * 1024;
const size_t c_maxLines = 256;
const size_t c_none = static_cast<size_t>(-1);

// The rule over the group texts, by a search of every group.
class Model {
public:
    explicit Model(const std::vector<std::string>& groups) : m_groups(groups) {}

    const std::vector<std::string>& Groups() const { return m_groups; }
    // False once a name the rule looks for stands in two groups.
    bool Certain() const { return m_certain; }

    void Insert(const std::string& b, const std::string& a)
    {
        const size_t groupB = Find(b);
        const size_t groupA = Find(a);
        if (groupB != c_none && groupA == c_none) {
            m_groups[groupB] += "," + a;
        } else if (groupB == c_none && groupA != c_none) {
            m_groups[groupA] += "," + b;
        } else if (groupB == c_none) {
            m_groups.push_back(b + "," + a);
        } else if (groupB != groupA) {
            m_groups[groupB] += "," + m_groups[groupA];
            m_groups.erase(m_groups.begin() + static_cast<std::ptrdiff_t>(groupA));
        }
    }

private:
    size_t Find(const std::string& name)
    {
        if (name.find(',') != std::string::npos)
            return c_none;
        size_t found = c_none;
        for (size_t i = 0; i < m_groups.size(); ++i) {
            const std::vector<std::string> elements = fuzz::Split(m_groups[i], ',');
            if (std::find(elements.begin(), elements.end(), name) == elements.end())
                continue;
            if (found != c_none)
                m_certain = false;
            found = i;
        }
        return found;
    }

    std::vector<std::string> m_groups;
    bool m_certain = true;
};

std::vector<std::string> Elements(const std::vector<std::string>& groups)
{
    std::vector<std::string> all;
    for (const std::string& group : groups)
        for (const std::string& element : fuzz::Split(group, ','))
            all.push_back(element);
    std::sort(all.begin(), all.end());
    return all;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    if (size > c_maxInput)
        return 0;
    const std::vector<std::string> lines = fuzz::Lines(data, size, c_maxLines);
    std::vector<std::string> groups;
    if (!lines.empty() && !lines[0].empty())
        groups = fuzz::Split(lines[0], ';');
    Model model(groups);
    std::vector<std::string> given = Elements(groups);

    {
        TablespaceGraph graph(groups);
        for (size_t i = 1; i < lines.size(); ++i) {
            const size_t blank = lines[i].find(' ');
            const std::string b = lines[i].substr(0, blank);
            const std::string a = blank == std::string::npos ? std::string() : lines[i].substr(blank + 1);
            graph.Insert(b, a);
            model.Insert(b, a);
            for (const std::string& name : {b, a})
                for (const std::string& element : fuzz::Split(name, ','))
                    given.push_back(element);
        }
        graph.Flush();
    }

    if (model.Certain())
        Check(groups == model.Groups());
    const std::vector<std::string> held = Elements(groups);
    std::sort(given.begin(), given.end());
    given.erase(std::unique(given.begin(), given.end()), given.end());
    std::vector<std::string> heldOnce = held;
    heldOnce.erase(std::unique(heldOnce.begin(), heldOnce.end()), heldOnce.end());
    Check(heldOnce == given);
    return 0;
}
