/*
 * Keeps one SimTask per unsigned job id, holding named ids, options by id, list options, group
 * flags and paths per kind. The [task], [taskoption] and [taskpath] sections and the public
 * setters all reach a record through Task, which creates an empty one on first use. FindTask only
 * looks one up. Reset drops every task.
 */
#include "sim/SimJobManager.h"

#include <cstdio>
#include <iterator>

#include "sim/SimTaskOptions.h"
#include "sim/Simulation.h"

namespace sim {

namespace {

// Splits on '|': "a|b|" gives "a", "b" and an empty item, "a" gives one item, and empty text gives
// none.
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

// The same array extends the [task] section format and drives the loader's loop, so the accepted
// keys and the ones stored stay in step.
const char* const kIdKeys[] = {"srcFendralId",   "srcAppType",   "subclientId",    "srcClientId",
                               "srcInstanceId",  "destClientId", "destInstanceId", "copyPrecedence",
                               "browseFromTime", "browseToTime", "backupSetId",    "taskId"};

// Job ids use the whole unsigned range.
void LoadTask(const Section& v)
{
    const uint64_t job = v.Unsigned("job");
    // Whether the task backs up or restores shows in its options; the kind only says so to a reader.
    v.Word("kind", {"backup", "restore"}, "backup");
    std::map<std::string, int64_t> ids;
    // Only keys present are stored, so ids the section leaves out are not set to 0 in the task.
    for (const char* key : kIdKeys)
        if (v.Has(key))
            ids[key] = v.Int64(key);
    // The Once key is the job id, so one [task] section per job is loaded.
    if (!v.Complete({"job"}) || !v.Once("job", std::to_string(job), "the task of job " + std::to_string(job)))
        return;
    SimTask& task = SimJobManager::Get().Task(job);
    // Ids are assigned one by one over the task's map, so ids already set through SetId for other
    // keys remain.
    for (const auto& id : ids)
        task.ids[id.first] = id.second;
}

void LoadTaskOption(const Section& v)
{
    const uint64_t job = v.Unsigned("job");
    SimJobManager& jm = SimJobManager::Get();
    // An option is named either by id or by group and number: a key of the
    // other naming is told as such, not as an unknown key.
    if (v.Has("group")) {
        const int32_t group = v.Int32("group");
        const int32_t number = v.Int32("number");
        const bool value = v.Flag("value", false);
        if (v.Has("id"))
            v.Refuse("id", "id does not go with group (a flag of a group is named by its number)");
        if (v.Has("list"))
            v.Refuse("list", "list does not go with group (a flag of a group is no list)");
        if (v.Has("option"))
            v.Refuse("option", "option does not go with group (a flag of a group is named by its number)");
        // The Once key reads like "7 group 3 5" for job 7, group 3, number 5, so each flag of a
        // group is set once per job.
        if (v.Complete({"job", "number"}) &&
            v.Once("number", std::to_string(job) + " group " + std::to_string(group) + " " + std::to_string(number),
                   "option " + std::to_string(number) + " of group " + std::to_string(group) + " of job " +
                       std::to_string(job)))
            jm.SetGroupOption(job, group, number, value);
        return;
    }
    if (v.Has("number"))
        v.Refuse("number", "number needs group (an option by id takes no number)");
    // An option named by id or by the name the format's README lists.
    const bool named = v.Has("option");
    const std::string name = v.Text("option");
    const KnownOption* known = nullptr;
    uint32_t id = 0;
    // Giving both option and id is refused, so the option id always comes from a single source.
    if (named && v.Has("id")) {
        v.Refuse("option", "give id or option, not both");
    } else if (named) {
        known = FindKnownOption(name);
        if (!known)
            v.Refuse("option", "\"" + name + "\" is no option the agent reads");
        else
            id = known->id;
    } else {
        // The read is bounded by UINT32_MAX, so the cast keeps the id. An id with no known option
        // is still accepted and stored as written.
        id = static_cast<uint32_t>(v.Unsigned("id", UINT32_MAX));
        known = v.Failed() ? nullptr : FindKnownOption(id);
    }
    const bool list = v.Flag("list", false);
    const std::string value = v.Text("value");
    // A section with neither an option name nor an id is refused as a whole.
    if (!named && !v.Has("id"))
        v.RefuseSection("has no id (or option, or group and number)");
    // A value the agent would read as "not set" is refused here, where the
    // file names it.
    if (known && !v.Failed()) {
        const std::string which = std::string(" (option ") + known->name + ")";
        if (known->kind == OptionKind::List && !list)
            v.Refuse("value", std::string("is a list") + which + ": give list = 1");
        else if (known->kind != OptionKind::List && list)
            v.Refuse("list", std::string("is no list") + which);
        else if (!FitsOptionKind(known->kind, value))
            v.Refuse("value", "\"" + value + "\" is not " + KindText(known->kind) + which);
    }
    if (!v.Complete({"job"}))
        return;
    char shownId[16];
    // Sixteen bytes hold "0x" plus at most eight hex digits and the terminator, for example 0x4a1
    // shown as "0x4a1".
    std::snprintf(shownId, sizeof shownId, "0x%x", id);
    if (!v.Once(named ? "option" : "id", std::to_string(job) + " " + shownId,
                "option " + std::string(shownId) + " of job " + std::to_string(job)))
        return;
    // A list value is split on '|', so "a|b" is stored as two items.
    if (list)
        jm.SetListOption(job, id, SplitList(value));
    else
        jm.SetOption(job, id, known ? StoredOptionValue(known->kind, value) : value);
}

void LoadTaskPath(const Section& v)
{
    const uint64_t job = v.Unsigned("job");
    const int32_t kind = v.Int32("kind");
    const std::string path = v.Text("path");
    // The Once key joins job, kind and path, so the same path under two kinds is added under both.
    if (v.Complete({"job", "kind"}) &&
        v.Once("path", std::to_string(job) + " " + std::to_string(kind) + " " + path,
               "path \"" + path + "\" of kind " + std::to_string(kind) + " of job " + std::to_string(job)))
        SimJobManager::Get().AddPath(job, kind, path);
}

}  // namespace

SimJobManager& SimJobManager::Get()
{
    static SimJobManager* instance = new SimJobManager();
    return *instance;
}

SimJobManager::SimJobManager()
{
    // The format starts from "job" and "kind", and the id keys are appended after them.
    SectionFormat task = {"job", "kind"};
    task.keys.insert(task.keys.end(), std::begin(kIdKeys), std::end(kIdKeys));
    Simulation::Get().RegisterModule(
        [this] { Reset(); },
        {{"task", task, LoadTask},
         {"taskoption", {"job", "group", "number", "id", "option", "list", "value"}, LoadTaskOption},
         {"taskpath", {"job", "kind", "path"}, LoadTaskPath}});
}

namespace {
// Registers the reset hook and the scenario sections when the library loads.
const bool g_registered = (SimJobManager::Get(), true);
}  // namespace

void SimJobManager::Reset() { m_tasks.clear(); }

// A lookup here creates an empty task, unlike FindTask, which returns null for an unknown job.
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
    // Every option is stored as text: the value 12 is stored as "12".
    return SetOption(jobId, optionId, std::to_string(value));
}

SimJobManager& SimJobManager::SetBoolOption(uint64_t jobId, uint32_t optionId, bool value)
{
    // Booleans are stored as the words "true" and "false".
    return SetOption(jobId, optionId, std::string(value ? "true" : "false"));
}

SimJobManager& SimJobManager::SetListOption(uint64_t jobId, uint32_t optionId, const std::vector<std::string>& values)
{
    Task(jobId).listOptions[optionId] = values;
    return *this;
}

SimJobManager& SimJobManager::SetGroupOption(uint64_t jobId, int32_t group, int32_t number, bool value)
{
    // Group flags are keyed by the (group, number) pair, and a second set overwrites the first.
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
    // Paths of one kind keep the order added, and calls made here do not drop duplicates.
    Task(jobId).paths[kind].push_back(path);
    return *this;
}

}  // namespace sim
