// The values a command-line run takes from the environment RMAN started it
// with. The input holds them separated by NUL bytes, each set as given (an
// empty field sets an empty variable, a field the input lacks leaves it
// unset): the command id ("KY_COMMAND_ID"), the control host ("-mhn", then
// "-hn"), the backup level ("KyOraBkpLvl"), the process's LD_LIBRARY_PATH
// and the Oracle home the tools' path is built for. Whatever they hold:
// - the newer agent's command id is the id upper-cased when it can name a
//   file, else none, and stays within its buffer; a value longer than the
//   agent reads counts as not set; the control host is the one given;
// - the level asks for an incremental backup only as exactly "1";
// - both agents fail the tools' lists, filling none of them, for a home that
//   is no absolute folder (empty, relative, or holding a control byte);
// - for any other home both agents' tool path keeps every absolute entry of
//   the process's path that is not the home's or the install directory, with
//   the install directory and the home's libraries (for the newer agent, a
//   home entry that stands right after the install directory stands for
//   them), or, when the path is longer than the agent reads, fails without a
//   path; the process's path is read as the loader reads it, split at ":" and
//   ";"; a home that is not one folder the loader reads as written (holding
//   ":", ";", or $ORIGIN, $LIB or $PLATFORM, bare or in braces, which the
//   loader replaces) adds no entry; and every entry is such a folder: never
//   an empty or relative one, which the loader would read from the tools'
//   current folder, nor one it would split or replace into another.
#include <sys/stat.h>

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "FuzzAgents.h"
#include "FuzzContext.h"
#include "FuzzSupport.h"
#include "agentshared/AgentNames.h"
#include "agentshared/OraInfoText.h"
#include "agentshared/OraToolEnvironment.h"
#include "info/HostNames.h"
#include "sim/SimAppManager.h"

namespace {

using fuzz::Check;

enum Field { eCommandId, eMainHost, eHost, eLevel, eLibraryPath, eHome, eSid, eRacDbName, eFieldCount };
const char* const c_variables[] = {"KY_COMMAND_ID",   "-mhn",  "-hn",      "KyOraBkpLvl",
                                   "LD_LIBRARY_PATH", nullptr, "KyOraSID", "KYOraRacDBName"};

const size_t c_maxInput = 16 * 1024;
// How far the agents read each value, the terminator included.
const size_t c_commandIdRoom = 128;
const size_t c_hostRoom = 1024;
const size_t c_levelRoom = 512;
const size_t c_newerLibraryPathRoom = 4096;
const size_t c_olderLibraryPathRoom = 1024;
const size_t c_pathBufferSize = 2048;
const size_t c_maxId = 127;
const char* const c_defaultHome = "/u01/db";
const char* const c_givenName = "orcl";
const char* const c_clientHost = "cl1.example.com";
const char* const c_unset = "(unset)";
const char* const c_idPunctuation = "_$#.-";
// What the loader splits a library path at.
const char* const c_loaderSeparators = ":;";
// The names the loader replaces after a "$", bare or in braces.
const char* const c_replacedNames[] = {"ORIGIN", "LIB", "PLATFORM"};
const int c_listSize = 10;

struct Input {
    std::string values[eFieldCount];
    bool given[eFieldCount] = {};
};

Input Split(const uint8_t* data, size_t size)
{
    Input input;
    const std::string text(reinterpret_cast<const char*>(data), size);
    size_t start = 0;
    for (int field = 0; field < eFieldCount && start <= text.size(); ++field) {
        const size_t end = text.find('\0', start);
        input.values[field] = text.substr(start, end == std::string::npos ? std::string::npos : end - start);
        input.given[field] = true;
        if (end == std::string::npos)
            break;
        start = end + 1;
    }
    return input;
}

// A value the agent reads into a buffer of `room` bytes: set, not empty, fits.
bool Read(const Input& input, Field field, size_t room)
{
    return input.given[field] && !input.values[field].empty() && input.values[field].size() < room;
}

std::string Upper(std::string text)
{
    for (char& c : text)
        if (c >= 'a' && c <= 'z')
            c = static_cast<char>(c - 'a' + 'A');
    return text;
}

bool NamesAFile(const std::string& id)
{
    if (id.empty() || id.size() > c_maxId || id[0] == '-' || id == "." || id.find("..") != std::string::npos)
        return false;
    for (const char c : id)
        if (!((c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') ||
              std::strchr(c_idPunctuation, c)))
            return false;
    return true;
}

// The entries of a library path as the loader splits it.
std::vector<std::string> Entries(const std::string& path)
{
    std::vector<std::string> entries;
    size_t start = 0;
    while (true) {
        const size_t end = path.find_first_of(c_loaderSeparators, start);
        entries.push_back(path.substr(start, end == std::string::npos ? std::string::npos : end - start));
        if (end == std::string::npos)
            return entries;
        start = end + 1;
    }
}

// Whether the loader replaces something in `text`: "$NAME" where no letter,
// digit or "_" follows the name, or "${NAME}".
bool LoaderReplaces(const std::string& text)
{
    for (const char* name : c_replacedNames) {
        const std::string braced = std::string("${") + name + "}";
        if (text.find(braced) != std::string::npos)
            return true;
        const std::string bare = std::string("$") + name;
        for (size_t at = text.find(bare); at != std::string::npos; at = text.find(bare, at + 1)) {
            const size_t after = at + bare.size();
            const char next = after < text.size() ? text[after] : '\0';
            if (!((next >= 'A' && next <= 'Z') || (next >= 'a' && next <= 'z') || (next >= '0' && next <= '9') ||
                  next == '_'))
                return true;
        }
    }
    return false;
}

// Whether `text` can stand in a library path as one folder the loader reads
// as written: absolute, without a separator, a control byte or a name the
// loader replaces.
bool IsFolder(const std::string& text)
{
    if (text.empty() || text[0] != '/' || LoaderReplaces(text))
        return false;
    for (const char c : text)
        if (std::strchr(c_loaderSeparators, c) || static_cast<unsigned char>(c) < 0x20 || c == 0x7f)
            return false;
    return true;
}

// Every folder entry of `path` that is neither the install directory nor of
// the home stands in `built`, in the same order.
bool KeepsOtherEntries(const std::string& path, const std::string& built, const std::string& installDir,
                       const std::string& home)
{
    const std::vector<std::string> have = Entries(built);
    size_t at = 0;
    for (const std::string& entry : Entries(path)) {
        if (!IsFolder(entry) || entry == installDir || entry == home ||
            entry.compare(0, home.size() + 1, home + "/") == 0)
            continue;
        while (at < have.size() && have[at] != entry)
            ++at;
        if (at == have.size())
            return false;
        ++at;
    }
    return true;
}

bool HasEntry(const std::string& built, const std::string& entry)
{
    for (const std::string& have : Entries(built))
        if (have == entry)
            return true;
    return false;
}

struct Lists {
    char* names[c_listSize] = {};
    char* values[c_listSize] = {};
    ~Lists()
    {
        for (int i = 0; i < c_listSize; ++i) {
            std::free(names[i]);
            std::free(values[i]);
        }
    }
    bool Empty() const
    {
        for (int i = 0; i < c_listSize; ++i)
            if (names[i] || values[i])
                return false;
        return true;
    }
};

// The id an agent keeps when it took it from `source`: upper-cased, and none
// when that cannot name a file.
void CheckId(int rc, const char* kept, size_t room, const std::string& source)
{
    Check(kept && strnlen(kept, room) < room);
    const std::string expected = Upper(source);
    const bool named = NamesAFile(expected);
    Check(rc == (named ? 0 : -1) && std::string(kept) == (named ? expected : std::string()));
}

void CheckNewerCommandId(const Input& input, bool restore)
{
    fuzz::Agent agent;
    auto* context = new fuzz::FuzzContext();
    context->SetAppType(KY_APPTYPE_ORACLE);
    context->SetJobMode(restore ? OraBaseContext::eJmRestore
                                : OraBaseContext::eJmBackup | OraBaseContext::eJmDataPhase);
    context->SetCtrlClientName(c_unset);
    agent.m_context.reset(context);
    const int rc = agent.GetCommandId(c_givenName);
    const size_t room = fuzz::Agent::c_commandIdSize;
    Check(agent.m_commandId && strnlen(agent.m_commandId, room) < room);
    const std::string id = agent.m_commandId;
    Check(id.empty() || NamesAFile(id));
    if (Read(input, eCommandId, c_commandIdRoom))
        CheckId(rc, agent.m_commandId, room, input.values[eCommandId]);
    else if (restore)
        CheckId(rc, agent.m_commandId, room, Read(input, eSid, c_commandIdRoom) ? input.values[eSid] : c_givenName);
    const std::string kept = agent.m_context->GetCtrlClientName();
    if (Read(input, eMainHost, c_hostRoom))
        Check(kept == ConvertCtrlClientToMangledName(input.values[eMainHost], nullptr));
    else if (Read(input, eHost, c_hostRoom))
        Check(kept == ConvertCtrlClientToMangledName(input.values[eHost], nullptr));
    else
        Check(kept == c_unset);
}

void CheckOlderCommandId(const Input& input, bool rac)
{
    EvEvent event;
    fuzz::LegacyAgent agent;
    agent.SetEvent(&event);
    agent.m_backup = fuzz::LegacyAgent::c_roleRestore;
    agent.m_initArgs.appType = rac ? KY_APPTYPE_ORACLE_RAC : KY_APPTYPE_ORACLE;
    std::snprintf(agent.m_clientHostName, sizeof agent.m_clientHostName, "%s", c_clientHost);
    const int rc = agent.GetCommandId(c_givenName);
    const Field source = rac ? eRacDbName : eSid;
    CheckId(rc, agent.m_commandID, fuzz::LegacyAgent::c_commandIdSize,
            Read(input, source, c_commandIdRoom) ? input.values[source] : c_givenName);
    if (rac) {
        const size_t room = sizeof agent.m_ctrlHostName;
        Check(strnlen(agent.m_ctrlHostName, room) < room);
        Check(agent.m_ctrlHostName == (Read(input, eHost, room) ? input.values[eHost] : std::string(c_clientHost)));
    }
    agent.Finalize(false);
}

void CheckCommandIds(const Input& input)
{
    for (const bool restore : {false, true})
        CheckNewerCommandId(input, restore);
    for (const bool rac : {false, true})
        CheckOlderCommandId(input, rac);
}

void CheckLevel(const Input& input)
{
    std::string value = c_unset;
    const bool incremental = OraInfoText::EnvAsksIncremental(value);
    const bool read = Read(input, eLevel, c_levelRoom);
    Check(value == (read ? input.values[eLevel] : std::string()));
    Check(incremental == (read && input.values[eLevel] == "1"));
}

// What each agent's tools get for LD_LIBRARY_PATH, checked against the
// process's path.
void CheckToolPath(const std::string& built, bool filled, const Input& input, size_t room, const std::string& home,
                   bool homeFirstTaken)
{
    const bool fits = !input.given[eLibraryPath] || input.values[eLibraryPath].size() < room;
    Check(filled == fits);
    if (!filled)
        return;
    char installDir[c_pathBufferSize] = {};
    Check(AgentNames::TrelvanBasePath(installDir, sizeof installDir) == 0);
    const std::string path = input.given[eLibraryPath] ? input.values[eLibraryPath] : std::string();
    Check(HasEntry(built, installDir));
    for (const std::string& entry : Entries(built))
        Check(IsFolder(entry));
    // A home that is no folder names no entry of its own: every entry is the
    // install directory's (the older agent's two) or the process's.
    if (!IsFolder(home)) {
        const std::vector<std::string> given = Entries(path);
        for (const std::string& entry : Entries(built))
            Check(entry == installDir || entry == std::string(installDir) + "64" ||
                  std::find(given.begin(), given.end(), entry) != given.end());
        return;
    }
    // The newer agent takes a home entry right after the install directory
    // for the home's libraries.
    const std::vector<std::string> entries = Entries(built);
    const bool homeFirst = homeFirstTaken && entries.size() > 1 && entries[0] == installDir &&
                           (entries[1] == home || entries[1].compare(0, home.size() + 1, home + "/") == 0);
    Check(homeFirst || (HasEntry(built, home + "/lib64") && HasEntry(built, home + "/lib")));
    Check(KeepsOtherEntries(path, built, installDir, home));
}

// The library path an agent builds for the tools of `home`: none for a home
// that is no one folder, else the given path kept within the agent's room.
template <class Agent>
void CheckAgentToolPath(Agent& agent, const Input& input, const std::string& home, size_t room, bool homeFirstTaken)
{
    Lists lists;
    const int rc = agent.FillUnixEnv(lists.names, lists.values, "ORCL", home.c_str(), "oracle");
    const char* built = lists.values[OraToolEnvironment::eLibraryPath];
    if (!fuzz::IsOneFolder(home))
        Check(rc == -1 && lists.Empty());
    else
        CheckToolPath(built ? built : "", rc == 0 && built, input, room, home, homeFirstTaken);
}

void CheckToolPaths(const Input& input)
{
    const std::string home = input.given[eHome] ? input.values[eHome] : c_defaultHome;
    {
        fuzz::Agent agent;
        auto* context = new fuzz::FuzzContext();
        context->SetAppType(KY_APPTYPE_ORACLE);
        context->SetJobMode(OraBaseContext::eJmBackup | OraBaseContext::eJmDataPhase);
        // Known already: no program is run to find it.
        context->SetOraBaseEnv("/u01/base");
        agent.m_context.reset(context);
        CheckAgentToolPath(agent, input, home, c_newerLibraryPathRoom, true);
    }
    {
        EvEvent event;
        fuzz::LegacyAgent agent;
        agent.SetEvent(&event);
        CheckAgentToolPath(agent, input, home, c_olderLibraryPathRoom, false);
        agent.Finalize(false);
    }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    fuzz::PrepareOnce([] { return fuzz::PrepareAgentClient(); });
    if (size > c_maxInput)
        return 0;
    fuzz::ResetSimulation();
    const Input input = Split(data, size);
    for (int field = 0; field < eFieldCount; ++field) {
        if (!c_variables[field])
            continue;
        if (input.given[field])
            ::setenv(c_variables[field], input.values[field].c_str(), 1);
        else
            ::unsetenv(c_variables[field]);
    }
    // The hosts name clients the server knows, each with a mangled form of its own.
    for (const Field host : {eMainHost, eHost})
        if (!input.values[host].empty() && !sim::AppMgr().FindClientByName(input.values[host]))
            sim::AppMgr().AddClient(host + 1, input.values[host], input.values[host] + ".example.com");

    CheckCommandIds(input);
    CheckLevel(input);
    CheckToolPaths(input);
    return 0;
}
