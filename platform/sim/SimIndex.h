#pragma once

#include <cstdint>
#include <string>
#include <unordered_map>
#include <utility>
#include <vector>

// The simulated index of the data movers: which indexing version serves a
// browse, the index paths it answers, and the OSC log-backup pieces it finds.
// IdxBrowseClient, FetchIndexInfo and OscLogBackupUtility answer from it.
//
// A pattern matches an index path that equals it or lies one level below it;
// "P/*" matches what lies one level below P, "P/**/*" anything below P (either
// separator, the pattern's first character).
//
// Scenario sections:
//   [indexserver]  client = 9, host = qh1*qh1.example.com*7010*7012,
//                  version = 1|2, lastSubclient = 11, subclient = text,
//                  cycles = 2, responseType = 0, batch = 1000
//   [indexpath]    path = /TblView/ORCL/SCOTT/EMP/USERS, valid = 1,
//                  deps = USERS,TOOLS
//   [oscpiece]     subclient = 44, name = /logs/arch_1.arc, afid = 300,
//                  storagepolicy = 4, fendral = 1, time = 1700000000,
//                  app = 44, job = 900, value1 = 0
namespace sim {

struct SimIndexServer {
    // Bounds of a scenario's values: each cycle is an object of the answer.
    static constexpr long long c_maxCycles = 10000;
    static constexpr long long c_maxBatch = 1LL << 20;

    uint64_t clientId = 0;
    std::string host;  // mangled host name
    int version = 2;
    uint32_t lastSubclientId = 0;
    std::string subclient;
    int cycles = 0;
    int64_t responseType = 0;  // 0: a usable indexing-version-2 response
    size_t batch = 1000;       // items per lookup callback

    SimIndexServer& SetResponseType(int64_t type)
    {
        responseType = type;
        return *this;
    }
    SimIndexServer& SetBatch(size_t size)
    {
        batch = size ? size : 1;
        return *this;
    }
};

struct SimIndexPath {
    std::string path;
    bool valid = true;
    std::string deps;
};

struct SimOscPiece {
    int64_t subclientId = 0;
    std::string name;
    int64_t archFileId = 0;
    int64_t storagePolicyId = 0;
    int64_t fendralId = 0;
    int64_t createTime = 0;
    int64_t appId = 0;
    int64_t jobId = 0;
    int64_t value1 = 0;
};

class SimIndex {
public:
    static SimIndex& Get();
    void Reset();

    SimIndexServer& AddServer(uint64_t clientId, const std::string& host, int version);
    // The server of a data-mover client; client 0 names the first server.
    const SimIndexServer* FindServer(uint64_t clientId) const;
    const SimIndexServer* FindServerByHost(const std::string& host) const;

    SimIndex& AddPath(const std::string& path, bool valid = true, const std::string& deps = "");
    const std::vector<SimIndexPath>& Paths() const { return m_paths; }
    // The index paths, in the order added, that match any of the patterns.
    std::vector<const SimIndexPath*> Match(const std::vector<std::string>& patterns) const;

    SimIndex& AddOscPiece(const SimOscPiece& piece);
    const std::vector<SimOscPiece>& OscPieces() const { return m_oscPieces; }

    static bool Matches(const std::string& pattern, const std::string& path);

private:
    SimIndex();
    // Lookup tables over the paths, rebuilt after paths were added, so that
    // an answer costs the same per path for a hundred or a hundred thousand.
    void BuildLookup() const;
    void MarkMatches(const std::string& pattern, std::vector<char>& marks) const;

    std::vector<SimIndexServer> m_servers;
    std::vector<SimIndexPath> m_paths;
    std::vector<SimOscPiece> m_oscPieces;
    mutable bool m_lookupValid = false;
    mutable std::unordered_map<std::string, std::vector<size_t>> m_byPath;
    mutable std::unordered_map<std::string, std::vector<size_t>> m_byParent;
    mutable std::vector<std::pair<std::string, size_t>> m_sorted;
};

inline SimIndex& Index() { return SimIndex::Get(); }

}  // namespace sim
