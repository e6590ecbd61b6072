/*
 * Builds a job's on-screen report: names of job-mode bits and application types, the context's
 * demangled class, the origin of the client host, and notes of what the scenario lacks. The notes
 * cover unanswered statements, a missing Varnhub server name and task options the job never read.
 * The first two notes go both to standard output and to the simulation's log as Error lines, and
 * every note quotes g_scenarioFile, which the caller sets before a job runs. PrintUnreadOptions
 * matches the ServerCalls record against call texts it builds itself, so those texts must match
 * how the calls are recorded.
 */
#include "tools/demo/DemoReport.h"

#include <cxxabi.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <iterator>
#include <map>
#include <set>
#include <typeinfo>
#include <utility>

#include "common/ShownText.h"
#include "context/OraBaseContext.h"
#include "info/KYPlatformInfo.h"
#include "info/standin/PlatformSettings.h"
#include "registry/standin/RegistryStore.h"
#include "sim/CallNames.h"
#include "sim/SimJobManager.h"
#include "sim/SimOraInfo.h"
#include "sim/SimTaskOptions.h"
#include "sim/Simulation.h"

namespace demoagent {

std::string g_scenarioFile;

namespace {

// The job-mode bits a reader cares about, by name.
const std::pair<unsigned long long, const char*> c_modeNames[] = {
    {OraBaseContext::eJmBackup, "backup"},
    {OraBaseContext::eJmRestore, "restore"},
    {OraBaseContext::eJmListing, "listing"},
    {OraBaseContext::eJmRun, "run"},
    {OraBaseContext::eJmIndexBrowse, "index for browsing"},
    {OraBaseContext::eJmListObjects, "list objects"},
    {OraBaseContext::eJmCrossCheck, "cross-check"},
    {OraBaseContext::eJmDiscover, "discovery"},
    {OraBaseContext::eJmOffline, "offline"},
    {OraBaseContext::eJmDataPhase, "data phase"},
    {OraBaseContext::eJmLogsPhase, "logs phase"},
    {OraBaseContext::eJmCtrlRestorePhase, "control-file restore phase"},
    {OraBaseContext::eJmDataRestorePhase, "data restore phase"},
    {OraBaseContext::eJmTableRestore, "table restore"},
    {OraBaseContext::eJmSnapshot, "snapshot"},
    {OraBaseContext::eJmPreview, "preview"},
};

// Types outside this map are shown as "?".
const std::map<KYAppType, const char*> c_appTypeNames = {
    {KY_APPTYPE_ORACLE, "Oracle"}, {KY_APPTYPE_SAP_ORACLE, "SAP for Oracle"}, {KY_APPTYPE_ORACLE_RAC, "Oracle RAC"},
    {KY_APPTYPE_MYSQL, "MySQL"},   {KY_APPTYPE_DOCUMENTUM, "Documentum"},     {KY_APPTYPE_SAP_HANA, "SAP HANA"},
};

// The reads of a task's options, by id and of a group's flags.
const sim::CallName* const c_optionReads[] = {
    &sim::call::EvBkpTask::getBoolOption,       &sim::call::EvBkpTask::getInt64Option,
    &sim::call::EvBkpTask::getIntOption,        &sim::call::EvBkpTask::getStringOption,
    &sim::call::EvRstTask::getBoolOption,       &sim::call::EvRstTask::getInt64Option,
    &sim::call::EvRstTask::getIntOption,        &sim::call::EvRstTask::getStringOption,
    &sim::call::EvRstTask::getStringListOption,
};
// A group read counts when its text is "(job, group,number)", with no space inside the pair.
const sim::CallName* const c_groupReads[] = {&sim::call::EvBkpTask::getBoolOptionByGroup,
                                             &sim::call::EvRstTask::getBoolOptionByGroup};

}  // namespace

// Names follow the table's order, and bits missing from the table show only in the number; a mode
// of 0 gives "0x0 ()".
std::string JobModeText(unsigned long long mode)
{
    std::string names;
    for (const auto& bit : c_modeNames) {
        if (mode & bit.first)
            names += (names.empty() ? "" : ", ") + std::string(bit.second);
    }
    char hex[32];
    std::snprintf(hex, sizeof(hex), "0x%llX", mode);
    return std::string(hex) + " (" + names + ")";
}

const char* AppTypeName(KYAppType type)
{
    const auto name = c_appTypeNames.find(type);
    return name == c_appTypeNames.end() ? "?" : name->second;
}

std::string ClassName(const OraBaseContext& context)
{
    int status = 0;
    // On success __cxa_demangle allocates the text with malloc, so free releases it; on failure
    // the mangled name is shown, and free of a null pointer does nothing.
    char* name = abi::__cxa_demangle(typeid(context).name(), nullptr, nullptr, &status);
    const std::string out = status == 0 && name ? name : typeid(context).name();
    std::free(name);
    return out;
}

// A first character of NUL means the agent kept no error, so `none` is shown.
std::string KeptFirstError(const char* kept, const char* none) { return kept[0] ? kept : none; }

std::string HostText(const std::string& host)
{
    // Equal to this machine's physical name means the job took its own client's name; anything
    // else came from the server's records.
    const std::string machine = KYPlatformInfo().getPhysicalMachine();
    return "host " + ShownText::Of(host).str() +
           (host == machine ? " (this machine's name)" : " (the client's host in the Varnhub server's records)");
}

void PrintUnanswered()
{
    for (const sim::SimOraInfo::Unanswered& note : sim::OraInfo().TakeUnanswered()) {
        const std::string text = ShownText::Of(note.text).str();
        // A request points to [orainfo] with a request key, and a statement to [orasql] with a sql
        // key. The same escaped text appears in the quote and in the line to add.
        const char* section = note.request ? "[orainfo]" : "[orasql]";
        const std::string line = "no answer in " + ShownText::Of(g_scenarioFile).str() + ": the " +
                                 (note.request ? "information request" : "statement") + " \"" + text + "\" has no " +
                                 section + " answer there, and the simulated server fails it with ORA-00942 (add " +
                                 section + " with " + (note.request ? "request" : "sql") + " = " + text + ")";
        std::cout << "    " << line << "\n";
        sim::Simulation::Get().Log("Error", 0, "Scenario", line);
    }
}

void PrintMissingServerName()
{
    std::string host;
    // Silent only when the read succeeds with a non-empty value; a failed read and an empty value
    // get the same note.
    if (RegistryStore::Read(c_platformSection, c_vhHostNameValue, host) && !host.empty())
        return;
    const std::string line = std::string("no Varnhub server's name: the client's registry holds no ") +
                             c_platformSection + "/" + c_vhHostNameValue + ", or an empty one (add it to " +
                             "[localconfig] in " + ShownText::Of(g_scenarioFile).str() + ")";
    std::cout << "    " << line << "\n";
    sim::Simulation::Get().Log("Error", 0, "Scenario", line);
}

void PrintUnreadOptions(uint64_t jobId, const ServerCalls& calls)
{
    const sim::SimTask* task = sim::JobManager().FindTask(jobId);
    // A job with no task in the scenario gets no note.
    if (!task)
        return;
    const std::string job = std::to_string(jobId);
    const auto read = [&](const sim::CallName* const* first, const sim::CallName* const* last,
                          const std::string& what) {
        return std::any_of(first, last, [&](const sim::CallName* name) {
            return calls.Made(name->str() + "(" + job + ", " + what + ")");
        });
    };
    std::string unread;
    const auto note = [&unread](const std::string& option) { unread += (unread.empty() ? "" : ", ") + option; };
    // The set merges the ids of scalar and list options, so each id is checked once and listed in
    // ascending order.
    std::set<uint32_t> ids;
    for (const auto& option : task->options)
        ids.insert(option.first);
    for (const auto& option : task->listOptions)
        ids.insert(option.first);
    // An option counts as read when any of the option calls was made with its id in hex; otherwise
    // its known name, or just its id, is noted.
    for (const uint32_t id : ids) {
        if (read(std::begin(c_optionReads), std::end(c_optionReads), sim::Hex(id)))
            continue;
        const sim::KnownOption* known = sim::FindKnownOption(id);
        note(known ? std::string(known->name) + " (" + sim::Hex(id) + ")" : "option " + sim::Hex(id));
    }
    for (const auto& flag : task->groupOptions) {
        const std::string group = std::to_string(flag.first.first);
        const std::string number = std::to_string(flag.first.second);
        if (!read(std::begin(c_groupReads), std::end(c_groupReads), group + "," + number))
            note("flag " + number + " of group " + group);
    }
    // Nothing is printed when every option and flag was read.
    if (!unread.empty())
        std::cout << "  task options of job " << job << " in the scenario that the job did not read (they change "
                  << "nothing): " << unread << "\n";
}

}  // namespace demoagent
