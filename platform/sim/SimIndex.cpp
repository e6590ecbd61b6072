#include "sim/SimIndex.h"

#include "sim/SimAppManager.h"
#include "sim/Simulation.h"

namespace sim {

namespace {

long long Number(const Section& section, const std::string& key, long long fallback = 0)
{
    auto it = section.find(key);
    long long value = fallback;
    if (it != section.end() && !ParseNumber(it->second, value))
        Simulation::Get().Log({"Error", -1, "[index]", "scenario value " + key + " is not a number: [" + it->second + "]"});
    return value;
}

std::string Text(const Section& section, const std::string& key)
{
    auto it = section.find(key);
    return it == section.end() ? std::string() : it->second;
}

bool EndsWith(const std::string& text, const std::string& end)
{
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
          [this](const Section& v) {
              SimIndexServer& s = AddServer(Number(v, "client"), Text(v, "host"), static_cast<int>(Number(v, "version", 2)));
              s.lastSubclientId = static_cast<uint32_t>(Number(v, "lastSubclient"));
              s.subclient = Text(v, "subclient");
              s.cycles = static_cast<int>(Number(v, "cycles"));
              s.responseType = Number(v, "responseType");
              s.SetBatch(static_cast<size_t>(Number(v, "batch", 1000)));
          }},
         {"indexpath",
          [this](const Section& v) {
              bool valid = true;
              if (v.count("valid"))
                  ParseBool(Text(v, "valid"), valid);
              AddPath(Text(v, "path"), valid, Text(v, "deps"));
          }},
         {"oscpiece", [this](const Section& v) {
              SimOscPiece p;
              p.subclientId = Number(v, "subclient");
              p.name = Text(v, "name");
              p.archFileId = Number(v, "afid");
              p.storagePolicyId = Number(v, "storagepolicy");
              p.fendralId = Number(v, "fendral");
              p.createTime = Number(v, "time");
              p.appId = Number(v, "app");
              p.jobId = Number(v, "job");
              p.value1 = Number(v, "value1");
              AddOscPiece(p);
          }}});
}

void SimIndex::Reset()
{
    m_servers.clear();
    m_paths.clear();
    m_oscPieces.clear();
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
    return *this;
}

bool SimIndex::Matches(const std::string& pattern, const std::string& path)
{
    if (pattern.empty())
        return false;
    const char sep = pattern[0];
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
    if (path.size() <= base.size() + 1 || path.compare(0, base.size(), base) != 0 || path[base.size()] != sep)
        return false;
    return deep || path.find(sep, base.size() + 1) == std::string::npos;
}

std::vector<const SimIndexPath*> SimIndex::Match(const std::vector<std::string>& patterns) const
{
    std::vector<const SimIndexPath*> found;
    for (const SimIndexPath& p : m_paths) {
        for (const std::string& pattern : patterns) {
            if (Matches(pattern, p.path)) {
                found.push_back(&p);
                break;
            }
        }
    }
    return found;
}

SimIndex& SimIndex::AddOscPiece(const SimOscPiece& piece)
{
    m_oscPieces.push_back(piece);
    return *this;
}

}  // namespace sim
