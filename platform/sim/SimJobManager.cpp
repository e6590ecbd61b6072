#include "sim/SimJobManager.h"

#include "sim/Simulation.h"

namespace sim {

namespace {

std::string Value(const Section& section, const std::string& key)
{
    auto it = section.find(key);
    return it == section.end() ? std::string() : it->second;
}

// A scenario value that is not a number leaves the section unloaded and says so
// in the log, so that a mistyped scenario shows instead of loading half.
bool Number(const Section& section, const std::string& key, long long& value, const char* where)
{
    const std::string text = Value(section, key);
    // Job ids use the whole unsigned range; they travel here as long long.
    unsigned long long parsed = 0;
    if (ParseUnsigned(text, parsed)) {
        value = static_cast<long long>(parsed);
        return true;
    }
    Simulation::Get().Log({"Error", -1, where, "scenario value " + key + " is not a number: [" + text + "]"});
    return false;
}

std::vector<std::string> SplitList(const std::string& text)
{
    std::vector<std::string> items;
    if (text.empty())
        return items;
    size_t start = 0;
    for (;;) {
        const size_t bar = text.find('|', start);
        items.push_back(text.substr(start, bar == std::string::npos ? std::string::npos : bar - start));
        if (bar == std::string::npos)
            break;
        start = bar + 1;
    }
    return items;
}

const char* const kIdKeys[] = {"srcFendralId",   "srcAppType",   "subclientId",    "srcClientId",
                               "srcInstanceId",  "destClientId", "destInstanceId", "copyPrecedence",
                               "browseFromTime", "browseToTime", "backupSetId",    "taskId"};

void LoadTask(const Section& section)
{
    long long job = 0;
    if (!Number(section, "job", job, "[task]"))
        return;
    std::map<std::string, int64_t> ids;
    for (const char* key : kIdKeys) {
        long long value = 0;
        if (section.count(key)) {
            if (!Number(section, key, value, "[task]"))
                return;
            ids[key] = value;
        }
    }
    SimTask& task = SimJobManager::Get().Task(static_cast<uint64_t>(job));
    for (const auto& id : ids)
        task.ids[id.first] = id.second;
}

void LoadTaskOption(const Section& section)
{
    long long job = 0;
    if (!Number(section, "job", job, "[taskoption]"))
        return;
    SimJobManager& jm = SimJobManager::Get();
    if (section.count("group")) {
        long long group = 0;
        long long number = 0;
        if (!Number(section, "group", group, "[taskoption]") || !Number(section, "number", number, "[taskoption]"))
            return;
        const std::string value = Value(section, "value");
        jm.SetGroupOption(static_cast<uint64_t>(job), static_cast<int32_t>(group), static_cast<int32_t>(number),
                          value == "true" || value == "1");
        return;
    }
    long long id = 0;
    if (!Number(section, "id", id, "[taskoption]"))
        return;
    if (Value(section, "list") == "true")
        jm.SetListOption(static_cast<uint64_t>(job), static_cast<uint32_t>(id), SplitList(Value(section, "value")));
    else
        jm.SetOption(static_cast<uint64_t>(job), static_cast<uint32_t>(id), Value(section, "value"));
}

void LoadTaskPath(const Section& section)
{
    long long job = 0;
    long long kind = 0;
    if (!Number(section, "job", job, "[taskpath]") || !Number(section, "kind", kind, "[taskpath]"))
        return;
    SimJobManager::Get().AddPath(static_cast<uint64_t>(job), static_cast<int32_t>(kind), Value(section, "path"));
}

}  // namespace

SimJobManager& SimJobManager::Get()
{
    static SimJobManager* instance = new SimJobManager();
    return *instance;
}

SimJobManager::SimJobManager()
{
    Simulation::Get().RegisterModule([this] { Reset(); },
                                     {{"task", LoadTask}, {"taskoption", LoadTaskOption}, {"taskpath", LoadTaskPath}});
}

namespace {
// Registers the reset hook and the scenario sections when the library loads.
const bool g_registered = (SimJobManager::Get(), true);
}  // namespace

void SimJobManager::Reset() { m_tasks.clear(); }

SimTask& SimJobManager::Task(uint64_t jobId) { return m_tasks[jobId]; }

const SimTask* SimJobManager::FindTask(uint64_t jobId) const
{
    auto it = m_tasks.find(jobId);
    return it == m_tasks.end() ? nullptr : &it->second;
}

SimJobManager& SimJobManager::SetOption(uint64_t jobId, uint32_t optionId, const std::string& value)
{
    Task(jobId).options[optionId] = value;
    return *this;
}

SimJobManager& SimJobManager::SetOption(uint64_t jobId, uint32_t optionId, int64_t value)
{
    return SetOption(jobId, optionId, std::to_string(value));
}

SimJobManager& SimJobManager::SetBoolOption(uint64_t jobId, uint32_t optionId, bool value)
{
    return SetOption(jobId, optionId, std::string(value ? "true" : "false"));
}

SimJobManager& SimJobManager::SetListOption(uint64_t jobId, uint32_t optionId, const std::vector<std::string>& values)
{
    Task(jobId).listOptions[optionId] = values;
    return *this;
}

SimJobManager& SimJobManager::SetGroupOption(uint64_t jobId, int32_t group, int32_t number, bool value)
{
    Task(jobId).groupOptions[{group, number}] = value;
    return *this;
}

SimJobManager& SimJobManager::SetId(uint64_t jobId, const std::string& key, int64_t value)
{
    Task(jobId).ids[key] = value;
    return *this;
}

SimJobManager& SimJobManager::AddPath(uint64_t jobId, int32_t kind, const std::string& path)
{
    Task(jobId).paths[kind].push_back(path);
    return *this;
}

}  // namespace sim
