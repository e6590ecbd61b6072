#pragma once

#include <cstdint>
#include <map>
#include <string>
#include <vector>

// The redirected datafile paths that the simulated Varnhub server holds per
// restore job (answered by TavBackup::getOracleDB2RedirectRestorePaths).
//
// Scenario sections:
//   [redirectpath]   job = 1234, path = +DATA/orcl/users01.dbf, flags = 0x2
//   [redirectanswer] job = 1234, error = 5   (an error code in the answer)
//                    job = 1234, nolist = 1  (an answer without a path list)
namespace sim {

struct SimRedirectPath {
    std::string path;
    int64_t flags = 0;
};

struct SimRedirectJob {
    std::vector<SimRedirectPath> paths;
    bool hasError = false;
    int64_t error = 0;
    bool noList = false;
};

class SimRedirectPaths {
public:
    static SimRedirectPaths& Get();
    void Reset();

    SimRedirectPaths& AddPath(int64_t jobId, const std::string& path, int64_t flags);
    SimRedirectJob& Job(int64_t jobId) { return m_jobs[jobId]; }
    const SimRedirectJob* FindJob(int64_t jobId) const;

private:
    SimRedirectPaths();
    std::map<int64_t, SimRedirectJob> m_jobs;
};

inline SimRedirectPaths& RedirectPaths() { return SimRedirectPaths::Get(); }

}  // namespace sim
