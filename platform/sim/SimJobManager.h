#pragma once

#include <cstdint>
#include <map>
#include <string>
#include <vector>

// The simulated job manager's records: job tasks with their options by id,
// restore identifiers and paths. The task stand-ins (EvBkpTask, EvRstTask)
// read them. Pending reasons, progress and events go to the call recorder.
//
// Scenario sections:
//   [task]        job = 1234, kind = backup|restore, and any identifier key
//                 (srcFendralId, srcAppType, subclientId, srcClientId,
//                 srcInstanceId, destClientId, destInstanceId, copyPrecedence,
//                 browseFromTime, browseToTime, backupSetId, taskId)
//   [taskoption]  job = 1234, id = 0x4cbc8bb3, value = 4
//                 (a text list: list = true, value = a|b|c)
//                 or job = 1234, group = 2, number = 57, value = true
//   [taskpath]    job = 1234, kind = 1, path = /TS1
namespace sim {

struct SimTask {
    std::map<uint32_t, std::string> options;                   // option id -> value text
    std::map<uint32_t, std::vector<std::string>> listOptions;  // option id -> texts
    std::map<std::pair<int32_t, int32_t>, bool> groupOptions;  // (group, number) -> flag
    std::map<std::string, int64_t> ids;                        // restore identifiers by key
    std::map<int32_t, std::vector<std::string>> paths;         // path kind -> paths
};

class SimJobManager {
public:
    static SimJobManager& Get();

    // The task of a job, created on first use.
    SimTask& Task(uint64_t jobId);
    const SimTask* FindTask(uint64_t jobId) const;

    // Fixture helpers; they answer *this so that a test chains them.
    SimJobManager& SetOption(uint64_t jobId, uint32_t optionId, const std::string& value);
    SimJobManager& SetOption(uint64_t jobId, uint32_t optionId, int64_t value);
    SimJobManager& SetBoolOption(uint64_t jobId, uint32_t optionId, bool value);
    SimJobManager& SetListOption(uint64_t jobId, uint32_t optionId, const std::vector<std::string>& values);
    SimJobManager& SetGroupOption(uint64_t jobId, int32_t group, int32_t number, bool value);
    SimJobManager& SetId(uint64_t jobId, const std::string& key, int64_t value);
    SimJobManager& AddPath(uint64_t jobId, int32_t kind, const std::string& path);

    void Reset();

private:
    SimJobManager();
    std::map<uint64_t, SimTask> m_tasks;
};

// Shorthand for tests and scenario code.
inline SimJobManager& JobManager() { return SimJobManager::Get(); }

}  // namespace sim
