#include "agentshared/OraToolEnvironment.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <initializer_list>
#include <vector>

#include "agentshared/AgentNames.h"
#include "agentshared/AgentWords.h"
#include "common/PathList.h"
#include "common/RawEventArguments.h"
#include "common/ShownFormat.h"
#include "event/EvEvent.h"
#include "host/SystemName.h"
#include "info/KyPaths.h"
#include "util/KyEnvironment.h"

namespace {

typedef OraToolEnvironment E;

const size_t c_failureSize = 1024;
const char* const c_sqlPathLeaf = "/Tavcore";
const char* const c_names[] = {agentword::c_oracleHomeVariable,  agentword::c_oracleSidVariable,
                               agentword::c_libraryPathVariable, agentword::c_oracleUserVariable,
                               agentword::c_nlsLangVariable,     agentword::c_tnsAdminVariable};

// The tools' variables by kind, for both agents and the orabase utility.
struct ToolVariable {
    const char* name;
    E::Kind kind;
};
const ToolVariable c_toolVariables[] = {
    {agentword::c_oracleHomeVariable, E::eFolder}, {agentword::c_tnsAdminVariable, E::eFolder},
    {agentword::c_oracleBaseVariable, E::eFolder}, {agentword::c_libraryPathVariable, E::eList},
    {agentword::c_sqlPathVariable, E::eList},      {agentword::c_oracleSidVariable, E::eName},
    {agentword::c_uniqueNameVariable, E::eName},   {agentword::c_oracleUserVariable, E::eName},
};

// A tool reads a relative folder from below its working folder, which another
// user may own: SQL*Plus runs the home's sqlplus/admin/glogin.sql, and the
// TNS_ADMIN folder's tnsnames.ora and sqlnet.ora decide where a connect, and
// its password, go. A line break or another control byte names no folder
// anybody means. A tool builds folder and file names of a name (the SID's
// init file, the unique name's wallet and admin folders): a "/" or ".."
// leads them elsewhere.
const char* const c_empty = "it is empty";
const char* const c_relative = "it is not an absolute path";
const char* const c_control = "it holds a control byte";
const char* const c_notPlain = "it is not a plain name";
const char* const c_noListEntry = "it names no folder that can stand in it";
const char* const c_home = "Oracle home";
const char* const c_refusedFor = "] not given to the Oracle tools: ";

// Room for a value the process was given, read again in the room it asks
// for when it needs more.
const size_t c_inheritedRoom = 1024;

// The line of KeepInherited or SetSqlPath, in `event`'s log under `tag`.
void SayKept(EvEvent& event, const char* tag, const std::string& line, bool error)
{
    if (line.empty())
        return;
    if (error)
        ORA_ERROR(event, tag, "%s", line.c_str());
    else
        ORA_DEBUG(event, tag, "%s", line.c_str());
}

void KeepInheritedAndSay(EvEvent& event, const char* tag, const char* name)
{
    std::string line;
    bool error = false;
    E::KeepInherited(name, line, error);
    SayKept(event, tag, line, error);
}

// A value handed to the tools with the rule that judges it. An empty
// TNS_ADMIN, SID or user is none.
struct Judged {
    const char* what;
    const std::string& value;
    const char* (*refusal)(const std::string&);
    bool emptyIsNone;
};
Judged HomeJudged(const std::string& home) { return {c_home, home, &E::FolderRefusal, false}; }
Judged SidJudged(const std::string& sid) { return {agentword::c_oracleSidVariable, sid, &E::NameRefusal, true}; }

// False at the first value its rule refuses, with `failure` naming it and why.
bool AllAdmitted(std::initializer_list<Judged> judged, std::string& failure)
{
    for (const Judged& j : judged) {
        if (j.emptyIsNone && j.value.empty())
            continue;
        if (const char* refused = j.refusal(j.value)) {
            failure = E::Refused(j.what, j.value, refused);
            return false;
        }
    }
    return true;
}

}  // namespace

bool OraToolEnvironment::KindOf(const std::string& name, Kind& kind)
{
    for (const ToolVariable& variable : c_toolVariables) {
        if (name == variable.name) {
            kind = variable.kind;
            return true;
        }
    }
    return false;
}

const char* OraToolEnvironment::FolderRefusal(const std::string& value)
{
    if (value.empty())
        return c_empty;
    if (value[0] != '/')
        return c_relative;
    if (SystemName::HoldsControl(value))
        return c_control;
    return nullptr;
}

const char* OraToolEnvironment::NameRefusal(const std::string& value)
{
    if (value.empty())
        return c_empty;
    if (SystemName::HoldsControl(value))
        return c_control;
    if (!SystemName::IsPlainName(value))
        return c_notPlain;
    return nullptr;
}

bool OraToolEnvironment::Admit(const std::string& name, std::string& value, const char*& why)
{
    why = nullptr;
    Kind kind = eFolder;
    if (!KindOf(name, kind))
        return true;
    if (kind == eList) {
        value = PathList::Join(PathList::Entries(value));
        if (value.empty())
            why = c_noListEntry;
    } else {
        why = kind == eFolder ? FolderRefusal(value) : NameRefusal(value);
    }
    return !why;
}

std::string OraToolEnvironment::Refused(const char* what, const std::string& value, const char* why)
{
    return what + (" [" + value) + c_refusedFor + why;
}

void OraToolEnvironment::KeepInherited(const char* name, std::string& line, bool& error)
{
    line.clear();
    error = false;
    std::vector<char> buffer(c_inheritedRoom, '\0');
    size_t length = GETENVIRONMENTVARIABLE(name, buffer.data(), buffer.size());
    if (length >= buffer.size()) {
        buffer.assign(length, '\0');
        length = GETENVIRONMENTVARIABLE(name, buffer.data(), buffer.size());
    }
    if (length == 0)
        return;
    // One that changed between the reads is judged as none.
    const std::string given = length < buffer.size() ? std::string(buffer.data(), length) : std::string();
    std::string kept = given;
    const char* why = nullptr;
    const bool admitted = Admit(name, kept, why);
    if (admitted && kept == given)
        return;
    const std::string shownAs = std::string(name) + " [" + given + "]";
    if (!admitted) {
        error = UnsetEnv(name) != 0;
        line = error ? shownAs + " not removed, lastError = [" + std::to_string(GETLASTERROR()) + "]"
                     : shownAs + " removed: " + why;
        return;
    }
    error = SETENVIRONMENTVARIABLE(name, kept.c_str()) == 0;
    line = error ? "SETENVIRONMENTVARIABLE(" + std::string(name) + "=" + kept + ") failed, lastError = [" +
                       std::to_string(GETLASTERROR()) + "]"
                 : shownAs + " kept as [" + kept + "]";
}

bool OraToolEnvironment::TnsAdminSettable(EvEvent& event, const char* tag, const std::string& tnsAdmin)
{
    const char* why = FolderRefusal(tnsAdmin);
    if (why) {
        ORA_ERROR(event, tag, "TNS_ADMIN [%s] not set for the Oracle tools: %s", tnsAdmin, why);
        UnsetEnv(agentword::c_tnsAdminVariable);
    }
    return !why;
}

void OraToolEnvironment::Name(char** names, Index index) { names[index] = ::strdup(c_names[index]); }

void OraToolEnvironment::Value(char** values, Index index, const std::string& value)
{
    values[index] = ::strdup(value.c_str());
}

OraToolEnvironment::Fill OraToolEnvironment::FillLists(EvEvent& event, const char* tag, char** names, char** values,
                                                       const Entries& entries, size_t libraryPathRoom,
                                                       LibraryPathRule libraryPath, std::string& failure)
{
    // Judged before anything is filled: a caller that goes on after a failed
    // fill hands the lists to the tools as they stand.
    if (!AllAdmitted({HomeJudged(entries.home),
                      {agentword::c_tnsAdminVariable, entries.tnsAdmin, &FolderRefusal, true},
                      SidJudged(entries.sid),
                      {agentword::c_oracleUserVariable, entries.user, &NameRefusal, true}},
                     failure))
        return eValueRefused;
    // The tools take from the process what the lists do not carry, and the
    // orabase utility all it is given: the process's folders and names are
    // held to the lists' rules. The lists carry the library path, and
    // SetSqlPath judges SQLPATH.
    for (const ToolVariable& variable : c_toolVariables)
        if (variable.kind != eList)
            KeepInheritedAndSay(event, tag, variable.name);
    for (int i = eHome; i <= eNlsLang; ++i)
        Name(names, static_cast<Index>(i));
    Value(values, eHome, entries.home);
    Value(values, eSid, entries.sid);
    Value(values, eNlsLang, entries.nlsLang);

    char installDir[OraToolEnvironment::c_dirSize] = {};
    if (AgentNames::TrelvanBasePath(installDir, sizeof installDir) != 0)
        return eNoInstallDir;
    std::vector<char> current(libraryPathRoom, '\0');
    const size_t length = GETENVIRONMENTVARIABLE(agentword::c_libraryPathVariable, current.data(), current.size());
    if (length >= current.size()) {
        char text[c_failureSize];
        std::snprintf(text, sizeof text, "GETENVIRONMENTVARIABLE(LD_LIBRARY_PATH) failed ret=%d",
                      static_cast<int>(length));
        failure = text;
        return eLibraryPathUnread;
    }
    const std::string path = length > 0 ? std::string(current.data()) : std::string();
    Value(values, eLibraryPath, libraryPath(path, installDir, entries.home));
    if (const char* why = PathList::Refusal(entries.home))
        ORA_ERROR(event, tag, "Oracle home [%s] not used for LD_LIBRARY_PATH: %s", entries.home, why);
    Value(values, eUser, entries.user);
    if (!entries.tnsAdmin.empty()) {
        Name(names, eTnsAdmin);
        Value(values, eTnsAdmin, entries.tnsAdmin);
    }
    return eFilled;
}

bool OraToolEnvironment::LibraryArgumentsAdmitted(const std::string& home, const std::string& sid, std::string& failure)
{
    return AllAdmitted({HomeJudged(home), SidJudged(sid)}, failure);
}

bool OraToolEnvironment::Set(const char* name, const char* value, std::string& failure)
{
    if (SETENVIRONMENTVARIABLE(name, value) != 0)
        return true;
    char text[c_failureSize];
    std::snprintf(text, sizeof text, "SETENVIRONMENTVARIABLE(%s=%s) failed, lastError=%d", name, value, GETLASTERROR());
    failure = text;
    return false;
}

void OraToolEnvironment::SetSqlPath(EvEvent& event, const char* tag)
{
    const char* const name = agentword::c_sqlPathVariable;
    char productHome[OraToolEnvironment::c_dirSize] = {};
    if (GetTrelvanHomeDir(productHome, sizeof productHome) != 0) {
        ORA_ERROR(event, tag, "Unable to get Tavcore directory for setting SQLPATH");
        KeepInheritedAndSay(event, tag, name);
        return;
    }
    const std::string sqlPath = std::string(productHome) + c_sqlPathLeaf;
    // SQL*Plus reads SQLPATH as a list of folders split at ":" and runs the
    // login script it finds in one: a product home that the list would not
    // read as that one folder (by the loader's rule, the stricter) is not
    // set.
    if (const char* why = PathList::Refusal(sqlPath)) {
        ORA_ERROR(event, tag, "SQLPATH not set to [%s]: %s", sqlPath, why);
        KeepInheritedAndSay(event, tag, name);
        return;
    }
    if (SETENVIRONMENTVARIABLE(name, sqlPath.c_str()) == 0) {
        ORA_ERROR(event, tag, "SETENVIRONMENTVARIABLE(SQLPATH=%s) failed, lastError = [%d]", sqlPath, GETLASTERROR());
        KeepInheritedAndSay(event, tag, name);
    } else {
        ORA_DEBUG_LVL(event, tag, 2, "SETENVIRONMENTVARIABLE(SQLPATH=%s)", sqlPath);
    }
}
