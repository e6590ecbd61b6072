/*
 * Answers a restore task's options, identifiers and paths from sim::SimJobManager, keyed by the
 * job id kept in Impl. Option reads go to TaskOptionReader as in the backup task. Identifier reads
 * and writes share one pattern: the call is offered to sim::Hit first, whose armed answer replaces
 * the result, and only then is the task looked up by job id. Path iteration keeps a copy of one
 * kind's path list and a cursor in Impl, so getFirstPath must come before getNextPath.
 */
#include "jobmgr/EvRstTask.h"

#include "jobmgr/standin/EvRstTaskImpl.h"
#include "jobmgr/standin/TaskOptionReader.h"
#include "sim/Simulation.h"

// The path list starts empty and the cursor at 0, so getNextPath before any getFirstPath answers
// null.
EvRstTask::EvRstTask(uint64_t jobId, int32_t value2, void* errorReceiver, bool flag) : m_impl(new Impl{jobId, {}, 0})
{
    sim::Hit(sim::call::EvRstTask::EvRstTask, {std::to_string(jobId), std::to_string(value2), flag ? "true" : "false"});
}

EvRstTask::~EvRstTask() {}

int EvRstTask::getIntOption(uint32_t optionId, int32_t& value, void*)
{
    return TaskOptionReader::ReadInt(sim::call::EvRstTask::getIntOption, m_impl->m_jobId, optionId, value);
}

int EvRstTask::getInt64Option(uint32_t optionId, uint64_t& value, void*)
{
    return TaskOptionReader::ReadInt64(sim::call::EvRstTask::getInt64Option, m_impl->m_jobId, optionId, value);
}

int EvRstTask::getBoolOption(uint32_t optionId, bool& value, void*)
{
    return TaskOptionReader::ReadBool(sim::call::EvRstTask::getBoolOption, m_impl->m_jobId, optionId, value);
}

int EvRstTask::getStringOption(uint32_t optionId, std::string& value, void*)
{
    return TaskOptionReader::ReadString(sim::call::EvRstTask::getStringOption, m_impl->m_jobId, optionId, value);
}

int EvRstTask::getStringListOption(uint32_t optionId, std::vector<std::string>& value, void*)
{
    return TaskOptionReader::ReadStringList(sim::call::EvRstTask::getStringListOption, m_impl->m_jobId, optionId,
                                            value);
}

int EvRstTask::getBoolOptionByGroup(int32_t group, int32_t number, bool& value, void*)
{
    return TaskOptionReader::ReadGroupBool(sim::call::EvRstTask::getBoolOptionByGroup, m_impl->m_jobId, group, number,
                                           value);
}

namespace {

// An identifier the simulated task does not hold is not read: the caller's
// preset stays.
int ReadId(const sim::CallName& call, uint64_t jobId, const char* key, int64_t& value)
{
    long long answer = -1;
    // An armed call answers its configured result; 0 is turned into -1 so an armed fault can never
    // report success, and `value` stays untouched.
    if (sim::Hit(call, {std::to_string(jobId)}, &answer))
        return answer == 0 ? -1 : static_cast<int>(answer);
    const sim::SimTask* task = sim::SimJobManager::Get().FindTask(jobId);
    // A missing task or identifier answers 1, distinct from the negative answer of an armed fault.
    if (!task)
        return 1;
    auto it = task->ids.find(key);
    if (it == task->ids.end())
        return 1;
    value = it->second;
    return 0;
}

}  // namespace

int EvRstTask::getSrcFendralId(int64_t& value, void*)
{
    return ReadId(sim::call::EvRstTask::getSrcFendralId, m_impl->m_jobId, "srcFendralId", value);
}

int EvRstTask::getSrcAppType(int64_t& value, void*)
{
    return ReadId(sim::call::EvRstTask::getSrcAppType, m_impl->m_jobId, "srcAppType", value);
}

int EvRstTask::getSubclientId(int64_t& value, void*)
{
    return ReadId(sim::call::EvRstTask::getSubclientId, m_impl->m_jobId, "subclientId", value);
}

int EvRstTask::setSubclientId(int64_t value, void*)
{
    long long answer = -1;
    if (sim::Hit(sim::call::EvRstTask::setSubclientId, {std::to_string(m_impl->m_jobId), std::to_string(value)},
                 &answer))
        return answer == 0 ? -1 : static_cast<int>(answer);
    // The value is stored under the same key getSubclientId reads, so a later read answers it.
    sim::SimJobManager::Get().SetId(m_impl->m_jobId, "subclientId", value);
    return 0;
}

int EvRstTask::getSrcClientId(int64_t& value, void*)
{
    return ReadId(sim::call::EvRstTask::getSrcClientId, m_impl->m_jobId, "srcClientId", value);
}

int EvRstTask::getSrcInstanceId(int64_t& value, void*)
{
    return ReadId(sim::call::EvRstTask::getSrcInstanceId, m_impl->m_jobId, "srcInstanceId", value);
}

int EvRstTask::getDestClientId(int64_t& value, void*)
{
    return ReadId(sim::call::EvRstTask::getDestClientId, m_impl->m_jobId, "destClientId", value);
}

int EvRstTask::getDestInstanceId(uint64_t& value, void*)
{
    // The unsigned preset goes through int64_t and back, so an unread value comes back bit for
    // bit; only answer 0 writes it.
    int64_t id = static_cast<int64_t>(value);
    const int answer = ReadId(sim::call::EvRstTask::getDestInstanceId, m_impl->m_jobId, "destInstanceId", id);
    if (answer == 0)
        value = static_cast<uint64_t>(id);
    return answer;
}

int EvRstTask::getCopyPrecedence(uint64_t& value, void*)
{
    // Converted both ways as in getDestInstanceId, so the preset survives when nothing is read.
    int64_t precedence = static_cast<int64_t>(value);
    const int answer = ReadId(sim::call::EvRstTask::getCopyPrecedence, m_impl->m_jobId, "copyPrecedence", precedence);
    if (answer == 0)
        value = static_cast<uint64_t>(precedence);
    return answer;
}

int EvRstTask::getBrowseFromTime(int64_t& value, void*)
{
    return ReadId(sim::call::EvRstTask::getBrowseFromTime, m_impl->m_jobId, "browseFromTime", value);
}

int EvRstTask::getBrowseToTime(int64_t& value, void*)
{
    return ReadId(sim::call::EvRstTask::getBrowseToTime, m_impl->m_jobId, "browseToTime", value);
}

int EvRstTask::getBackupSetId(int64_t& value, void*)
{
    return ReadId(sim::call::EvRstTask::getBackupSetId, m_impl->m_jobId, "backupSetId", value);
}

int EvRstTask::setBackupSetId(int64_t value, void*)
{
    long long answer = -1;
    if (sim::Hit(sim::call::EvRstTask::setBackupSetId, {std::to_string(m_impl->m_jobId), std::to_string(value)},
                 &answer))
        return answer == 0 ? -1 : static_cast<int>(answer);
    // Stored under "backupSetId", the key getBackupSetId reads.
    sim::SimJobManager::Get().SetId(m_impl->m_jobId, "backupSetId", value);
    return 0;
}

uint32_t EvRstTask::getTaskId()
{
    // The answer of sim::Hit only records the call; it cannot fail this method.
    sim::Hit(sim::call::EvRstTask::getTaskId, {std::to_string(m_impl->m_jobId)});
    const sim::SimTask* task = sim::SimJobManager::Get().FindTask(m_impl->m_jobId);
    if (task) {
        auto it = task->ids.find("taskId");
        if (it != task->ids.end())
            return static_cast<uint32_t>(it->second);
    }
    // Without a stored "taskId" the job id is answered cut to its low 32 bits, so job id
    // 4294967301 gives 5.
    return static_cast<uint32_t>(m_impl->m_jobId);
}

const char* EvRstTask::getFirstPath(int32_t pathKind)
{
    const bool failed =
        sim::Hit(sim::call::EvRstTask::getFirstPath, {std::to_string(m_impl->m_jobId), std::to_string(pathKind)});
    // The previous list and cursor are dropped before anything else, so even a failed call ends
    // the earlier iteration and invalidates any text it handed out.
    m_impl->m_paths.clear();
    m_impl->m_nextPath = 0;
    // A failed read answers no path at all, as the job manager does.
    if (failed)
        return nullptr;
    const sim::SimTask* task = sim::SimJobManager::Get().FindTask(m_impl->m_jobId);
    if (task) {
        auto it = task->paths.find(pathKind);
        // The list is copied, so later changes to the task do not affect an iteration in progress;
        // an unknown kind leaves it empty and the first call answers null.
        if (it != task->paths.end())
            m_impl->m_paths = it->second;
    }
    return getNextPath();
}

const char* EvRstTask::getNextPath()
{
    if (m_impl->m_nextPath >= m_impl->m_paths.size())
        return nullptr;
    // The text points into the copied list, which stays until getFirstPath clears it.
    return m_impl->m_paths[m_impl->m_nextPath++].c_str();
}
