/*
 * Reads typed task options from the simulated job manager's task records. Each reader first
 * records the read, keyed by job id and option id (or by group and number), and returns an armed
 * failure code if there is one. Otherwise it finds the task, parses the stored text for scalars or
 * copies the list or group value, and writes the out-value only on success. A missing task, a
 * missing option or text that cannot be parsed all return c_notRead.
 */
#include "jobmgr/standin/TaskOptionReader.h"

#include <climits>

#include "sim/Simulation.h"

namespace TaskOptionReader {

namespace {

const int c_notRead = 1;

// Records the read; answers the armed failure (never 0) or 0 to go on.
int Hit(const sim::CallName& call, uint64_t jobId, const std::string& what)
{
    long long answer = -1;
    // A fault that answers 0 is turned into -1, because 0 means the read may go on.
    if (sim::Hit(call, {std::to_string(jobId), what}, &answer))
        return answer == 0 ? -1 : static_cast<int>(answer);
    return 0;
}

const std::string* Find(uint64_t jobId, uint32_t optionId)
{
    const sim::SimTask* task = sim::SimJobManager::Get().FindTask(jobId);
    if (!task)
        return nullptr;
    auto it = task->options.find(optionId);
    return it == task->options.end() ? nullptr : &it->second;
}

}  // namespace

int ReadInt(const sim::CallName& call, uint64_t jobId, uint32_t optionId, int32_t& value)
{
    if (int failed = Hit(call, jobId, sim::Hex(optionId)))
        return failed;
    const std::string* text = Find(jobId, optionId);
    long long parsed = 0;
    // A 32-bit option may be stored signed or unsigned.
    if (!text || !sim::ParseNumber(*text, parsed, INT32_MIN, UINT32_MAX))
        return c_notRead;
    // Values above INT32_MAX are the unsigned form and wrap into the negative range, e.g.
    // 4294967295 becomes -1.
    value = static_cast<int32_t>(parsed);
    return 0;
}

int ReadInt64(const sim::CallName& call, uint64_t jobId, uint32_t optionId, uint64_t& value)
{
    if (int failed = Hit(call, jobId, sim::Hex(optionId)))
        return failed;
    const std::string* text = Find(jobId, optionId);
    unsigned long long parsed = 0;
    if (!text || !sim::ParseUnsigned(*text, parsed))
        return c_notRead;
    value = parsed;
    return 0;
}

int ReadBool(const sim::CallName& call, uint64_t jobId, uint32_t optionId, bool& value)
{
    if (int failed = Hit(call, jobId, sim::Hex(optionId)))
        return failed;
    const std::string* text = Find(jobId, optionId);
    if (!text)
        return c_notRead;
    // Only the exact texts true, 1, false and 0 are accepted; e.g. TRUE or yes leaves value as it
    // was.
    if (*text == "true" || *text == "1")
        value = true;
    else if (*text == "false" || *text == "0")
        value = false;
    else
        return c_notRead;
    return 0;
}

int ReadString(const sim::CallName& call, uint64_t jobId, uint32_t optionId, std::string& value)
{
    if (int failed = Hit(call, jobId, sim::Hex(optionId)))
        return failed;
    const std::string* text = Find(jobId, optionId);
    if (!text)
        return c_notRead;
    value = *text;
    return 0;
}

int ReadStringList(const sim::CallName& call, uint64_t jobId, uint32_t optionId, std::vector<std::string>& value)
{
    if (int failed = Hit(call, jobId, sim::Hex(optionId)))
        return failed;
    // Lists and group flags are kept in their own maps, so these readers call FindTask directly
    // instead of Find.
    const sim::SimTask* task = sim::SimJobManager::Get().FindTask(jobId);
    if (!task)
        return c_notRead;
    auto it = task->listOptions.find(optionId);
    if (it == task->listOptions.end())
        return c_notRead;
    value = it->second;
    return 0;
}

int ReadGroupBool(const sim::CallName& call, uint64_t jobId, int32_t group, int32_t number, bool& value)
{
    // The read is recorded as group,number, e.g. 3,12.
    if (int failed = Hit(call, jobId, std::to_string(group) + "," + std::to_string(number)))
        return failed;
    const sim::SimTask* task = sim::SimJobManager::Get().FindTask(jobId);
    if (!task)
        return c_notRead;
    auto it = task->groupOptions.find({group, number});
    if (it == task->groupOptions.end())
        return c_notRead;
    value = it->second;
    return 0;
}

}  // namespace TaskOptionReader
