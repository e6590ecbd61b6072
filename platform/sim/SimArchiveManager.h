#pragma once

#include <cstdint>
#include <map>
#include <string>
#include <utility>
#include <vector>

// The simulated archive manager's records: archive files (each of a job, an
// instance and an application), and the copy-precedence map of storage-policy
// copies. ArMgrClientAPI answers from them.
//
// Scenario sections:
//   [archivefile]     id = 17, job = 1234, fendral = 2, instance = 5, app = 9,
//                     client = 3, apptype = 22, type = 1, time = 1700000000,
//                     name = piece_1, storagepolicy = 4, copy = 1,
//                     copyprecedence = 1, size = 1024, snapdata = 0,
//                     snapcopy = 0, sourcesnapjob = 0, flags = 0, selection = 1,
//                     leadingid = 0, furtherid = 0
//   [copyprecedence]  storagepolicy = 4, copy = 2, precedence = 3
namespace sim {

struct SimArchiveFile {
    int64_t id = 0;
    int64_t jobId = 0;
    int64_t fendralId = 0;
    int64_t instanceId = 0;
    int64_t appId = 0;
    int64_t clientId = 0;
    int32_t appType = 0;
    int32_t dataType = 1;  // 1 data, 4 logs, 6 snapshot metadata
    int64_t createTime = 0;
    std::string name;
    int32_t storagePolicyId = 0;
    int32_t copyId = 0;
    int32_t copyPrecedence = 0;  // 0 serves the default copy
    int64_t size = 0;
    int32_t selection = 1;
    int32_t snapData = 0;
    int32_t snapCopy = 0;
    int32_t sourceSnapJob = 0;
    int32_t flags = 0;
    int64_t leadingId = 0;
    int64_t furtherId = 0;
};

class SimArchiveManager {
public:
    static SimArchiveManager& Get();

    // Adds a file; the answer stays valid until the next AddFile.
    SimArchiveFile& AddFile(const SimArchiveFile& file);
    SimArchiveFile& AddFile(int64_t id, int64_t jobId, int32_t dataType, const std::string& name);
    void SetCopyPrecedence(int64_t storagePolicyId, int64_t copyId, int64_t precedence);

    const std::vector<SimArchiveFile>& Files() const { return m_files; }
    bool FindCopyPrecedence(int64_t storagePolicyId, int64_t copyId, int64_t& precedence) const;

    void Reset();

private:
    SimArchiveManager();
    std::vector<SimArchiveFile> m_files;
    std::map<std::pair<int64_t, int64_t>, int64_t> m_copyPrecedence;
};

inline SimArchiveManager& ArchiveManager() { return SimArchiveManager::Get(); }

}  // namespace sim
