/*
 * Holds the simulated index: servers per data-mover client, index paths, and OSC pieces. They are
 * filled by three scenario sections or by tests through the adders. Match answers pattern queries
 * from lookup tables that BuildLookup builds lazily. AddPath and Reset mark the tables stale, so
 * they are rebuilt at the next Match. Matches applies the pattern rule to one path without those
 * tables.
 */
#include "sim/SimIndex.h"

#include <algorithm>

#include "sim/SimAppManager.h"
#include "sim/Simulation.h"

namespace sim {

namespace {

bool EndsWith(const std::string& text, const std::string& end)
{
    // The size test runs first, so the offset given to compare cannot wrap below zero.
    return text.size() >= end.size() && text.compare(text.size() - end.size(), end.size(), end) == 0;
}

// Registers the scenario sections when the library loads.
const bool g_registered = (SimIndex::Get(), true);

}  // namespace

SimIndex& SimIndex::Get()
{
    static SimIndex* instance = new SimIndex();
    return *instance;
}

SimIndex::SimIndex()
{
    Simulation::Get().RegisterModule(
        [this] { Reset(); },
        {{"indexserver",
          {"client", "host", "version", "lastSubclient", "subclient", "cycles", "responseType", "batch"},
          [this](const Section& v) {
              const uint64_t client = v.Unsigned("client");
              // The Once key is the client id, so a second section for the same client adds no
              // second server.
              if (!v.Failed() &&
                  !v.Once("client", std::to_string(client), "the index server of client " + std::to_string(client)))
                  return;
              SimIndexServer& s = AddServer(client, v.Text("host"), static_cast<int>(v.Number("version", 1, 2, 2)));
              // The read is bounded by UINT32_MAX, so the narrowing cast keeps the value.
              s.lastSubclientId = static_cast<uint32_t>(v.Unsigned("lastSubclient", UINT32_MAX));
              s.subclient = v.Text("subclient");
              s.cycles = static_cast<int>(v.Number("cycles", 0, SimIndexServer::c_maxCycles));
              s.responseType = v.Int64("responseType");
              // SetBatch turns a batch of 0 into 1, so each lookup callback carries at least one
              // item.
              s.SetBatch(static_cast<size_t>(v.Number("batch", 0, SimIndexServer::c_maxBatch, 1000)));
          }},
         {"indexpath",
          {"path", "valid", "deps"},
          [this](const Section& v) {
              const std::string path = v.Text("path");
              // A path already given by an earlier section is turned away rather than added twice.
              if (v.Once("path", path, "path \"" + path + "\""))
                  AddPath(path, v.Flag("valid", true), v.Text("deps"));
          }},
         {"oscpiece",
          {"subclient", "name", "afid", "storagepolicy", "fendral", "time", "app", "job", "value1"},
          [this](const Section& v) {
              SimOscPiece p;
              p.subclientId = v.Id("subclient");
              p.name = v.Text("name");
              p.archFileId = v.Id("afid");
              p.storagePolicyId = v.Id("storagepolicy");
              p.fendralId = v.Id("fendral");
              p.createTime = v.Id("time");
              p.appId = v.Id("app");
              p.jobId = v.Id("job");
              p.value1 = v.Int64("value1");
              // The key joins subclient, archive file and name, as in "44 300 /logs/arch_1.arc",
              // so the same name under another archive file or subclient is a separate piece.
              if (!v.Failed() &&
                  v.Once("afid", std::to_string(p.subclientId) + " " + std::to_string(p.archFileId) + " " + p.name,
                         "piece \"" + p.name + "\" of archive file " + std::to_string(p.archFileId) + " of subclient " +
                             std::to_string(p.subclientId)))
                  AddOscPiece(p);
          }}});
}

void SimIndex::Reset()
{
    m_servers.clear();
    m_paths.clear();
    m_oscPieces.clear();
    // Clearing the flag matters because the old tables hold indexes into the emptied path list.
    m_lookupValid = false;
}

SimIndexServer& SimIndex::AddServer(uint64_t clientId, const std::string& host, int version)
{
    SimIndexServer server;
    server.clientId = clientId;
    server.host = host;
    server.version = version;
    m_servers.push_back(server);
    return m_servers.back();
}

const SimIndexServer* SimIndex::FindServer(uint64_t clientId) const
{
    if (clientId == 0)
        return m_servers.empty() ? nullptr : &m_servers.front();
    // Duplicate client ids added through AddServer are not rejected, and the first one added wins
    // here.
    for (const SimIndexServer& s : m_servers)
        if (s.clientId == clientId)
            return &s;
    return nullptr;
}

const SimIndexServer* SimIndex::FindServerByHost(const std::string& host) const
{
    for (const SimIndexServer& s : m_servers)
        if (s.host == host)
            return &s;
    return nullptr;
}

SimIndex& SimIndex::AddPath(const std::string& path, bool valid, const std::string& deps)
{
    m_paths.push_back({path, valid, deps});
    // Any later Match rebuilds the tables, so a path added after a query is still found.
    m_lookupValid = false;
    return *this;
}

bool SimIndex::Matches(const std::string& pattern, const std::string& path)
{
    if (pattern.empty())
        return false;
    const char sep = pattern[0];
    // Both endings are rewritten to the pattern's first character, so "\A\*" is read as a
    // one-level pattern with backslash separators.
    std::string anyDepth = "/**/*", oneLevel = "/*";
    for (std::string* ending : {&anyDepth, &oneLevel})
        for (char& c : *ending)
            if (c == '/')
                c = sep;
    bool deep = false;
    std::string base = pattern;
    if (EndsWith(pattern, anyDepth)) {
        base.resize(pattern.size() - anyDepth.size());
        deep = true;
    } else if (EndsWith(pattern, oneLevel)) {
        base.resize(pattern.size() - oneLevel.size());
    } else if (path == pattern) {
        return true;
    }
    // A path needs at least one character past base and separator, so with base "/A" the path
    // "/A/" fails the size test (3 <= 3).
    if (path.size() <= base.size() + 1 || path.compare(0, base.size(), base) != 0 || path[base.size()] != sep)
        return false;
    return deep || path.find(sep, base.size() + 1) == std::string::npos;
}

// Builds three tables. m_byPath maps each exact path to its indexes. m_byParent maps the text
// before a path's last separator to its indexes, with the path's first character taken as
// separator. m_sorted holds (path, index) pairs sorted for prefix scans.
void SimIndex::BuildLookup() const
{
    if (m_lookupValid)
        return;
    m_byPath.clear();
    m_byParent.clear();
    m_sorted.clear();
    for (size_t i = 0; i < m_paths.size(); ++i) {
        const std::string& path = m_paths[i].path;
        m_byPath[path].push_back(i);
        if (!path.empty()) {
            const size_t last = path.rfind(path[0]);
            // "/A/B" has its last separator at 2, so it is filed under parent "/A". "/A" (last at
            // 0) and "/A/" (nothing after the last separator) get no parent entry.
            if (last != 0 && last + 1 < path.size())
                m_byParent[path.substr(0, last)].push_back(i);
        }
        m_sorted.emplace_back(path, i);
    }
    // Pairs sort by path and then index, so lower_bound finds the first path that starts with a
    // prefix.
    std::sort(m_sorted.begin(), m_sorted.end());
    m_lookupValid = true;
}

void SimIndex::MarkMatches(const std::string& pattern, std::vector<char>& marks) const
{
    if (pattern.empty())
        return;
    const char sep = pattern[0];
    std::string anyDepth = "/**/*", oneLevel = "/*";
    for (std::string* ending : {&anyDepth, &oneLevel})
        for (char& c : *ending)
            if (c == '/')
                c = sep;
    auto markAll = [&marks](const std::string& key, const std::unordered_map<std::string, std::vector<size_t>>& map) {
        auto it = map.find(key);
        if (it != map.end())
            for (size_t i : it->second)
                marks[i] = 1;
    };
    if (EndsWith(pattern, anyDepth)) {
        const std::string prefix = pattern.substr(0, pattern.size() - anyDepth.size() + 1);  // base and separator
        for (auto it = std::lower_bound(m_sorted.begin(), m_sorted.end(), std::make_pair(prefix, size_t(0)));
             it != m_sorted.end() && it->first.compare(0, prefix.size(), prefix) == 0; ++it)
            if (it->first.size() > prefix.size())
                marks[it->second] = 1;
        return;
    }
    if (EndsWith(pattern, oneLevel)) {
        // A one-level pattern looks up its base among the parents, marking the paths exactly one
        // step below it.
        markAll(pattern.substr(0, pattern.size() - oneLevel.size()), m_byParent);
        return;
    }
    // A plain pattern marks the equal path and, through the parent table, the paths one level
    // below it.
    markAll(pattern, m_byPath);
    markAll(pattern, m_byParent);
}

std::vector<const SimIndexPath*> SimIndex::Match(const std::vector<std::string>& patterns) const
{
    BuildLookup();
    // Marks are per path, so a path hit by several patterns is returned once, and the final loop
    // keeps the order of adding.
    std::vector<char> marks(m_paths.size(), 0);
    for (const std::string& pattern : patterns)
        MarkMatches(pattern, marks);
    std::vector<const SimIndexPath*> found;
    for (size_t i = 0; i < m_paths.size(); ++i)
        if (marks[i])
            found.push_back(&m_paths[i]);
    return found;
}

SimIndex& SimIndex::AddOscPiece(const SimOscPiece& piece)
{
    m_oscPieces.push_back(piece);
    return *this;
}

}  // namespace sim
