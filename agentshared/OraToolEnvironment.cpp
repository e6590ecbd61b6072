#include "agentshared/OraToolEnvironment.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <vector>

#include "agentshared/AgentNames.h"
#include "agentshared/AgentWords.h"
#include "common/PathList.h"
#include "common/RawEventArguments.h"
#include "common/ShownFormat.h"
#include "event/EvEvent.h"
#include "host/AsciiControl.h"
#include "info/KyPaths.h"
#include "util/KyEnvironment.h"

namespace {

const size_t c_failureSize = 1024;
const char* const c_sqlPathName = "SQLPATH";
const char* const c_sqlPathLeaf = "/Tavcore";
const char* const c_oracleUserVariable = "ORACLE_USER";
const char* const c_names[] = {agentword::c_oracleHomeVariable,  agentword::c_oracleSidVariable,
                               agentword::c_libraryPathVariable, c_oracleUserVariable,
                               agentword::c_nlsLangVariable,     agentword::c_tnsAdminVariable};

// A tool reads a relative folder from below its working folder, which another
// user may own: SQL*Plus runs the home's sqlplus/admin/glogin.sql, and the
// TNS_ADMIN folder's tnsnames.ora and sqlnet.ora decide where a connect, and
// its password, go. A line break or another control byte names no folder
// anybody means.
const char* const c_folderEmpty = "it is empty";
const char* const c_folderRelative = "it is not an absolute path";
const char* const c_folderControl = "it holds a control byte";
const char* const c_homeRefused = "Oracle home [";
const char* const c_tnsAdminRefused = "TNS_ADMIN [";
const char* const c_refusedFor = "] not given to the Oracle tools: ";

// Room for a SQLPATH the process was given, read again in the room it asks
// for when it needs more.
const size_t c_sqlPathRoom = 1024;

// SQL*Plus runs a login script from the folders of SQLPATH: of the one the
// process was given only the entries PathList accepts stay. One that keeps
// none goes, as does one that cannot be read whole.
void KeepSqlPathEntries(EvEvent& event, const char* tag)
{
    std::vector<char> buffer(c_sqlPathRoom, '\0');
    size_t length = GETENVIRONMENTVARIABLE(c_sqlPathName, buffer.data(), buffer.size());
    if (length >= buffer.size()) {
        buffer.assign(length, '\0');
        length = GETENVIRONMENTVARIABLE(c_sqlPathName, buffer.data(), buffer.size());
    }
    if (length == 0)
        return;
    const bool whole = length < buffer.size();
    const std::string given = whole ? std::string(buffer.data(), length) : std::string();
    const std::string kept = PathList::Join(PathList::Entries(given));
    if (whole && kept == given)
        return;
    if (kept.empty()) {
        if (UnsetEnv(c_sqlPathName) != 0)
            ORA_ERROR(event, tag, "SQLPATH [%s] not removed, lastError = [%d]", given, GETLASTERROR());
        else
            ORA_DEBUG(event, tag, "SQLPATH [%s] removed: it names no folder that can stand in it", given);
        return;
    }
    if (SETENVIRONMENTVARIABLE(c_sqlPathName, kept.c_str()) == 0)
        ORA_ERROR(event, tag, "SETENVIRONMENTVARIABLE(SQLPATH=%s) failed, lastError = [%d]", kept, GETLASTERROR());
    else
        ORA_DEBUG(event, tag, "SQLPATH [%s] kept as [%s]", given, kept);
}

}  // namespace

const char* OraToolEnvironment::FolderRefusal(const std::string& value)
{
    if (value.empty())
        return c_folderEmpty;
    if (value[0] != '/')
        return c_folderRelative;
    for (const char byte : value)
        if (ascii::IsControl(static_cast<unsigned char>(byte)))
            return c_folderControl;
    return nullptr;
}

bool OraToolEnvironment::TnsAdminSettable(EvEvent& event, const char* tag, const std::string& tnsAdmin)
{
    const char* why = FolderRefusal(tnsAdmin);
    if (why)
        ORA_ERROR(event, tag, "TNS_ADMIN [%s] not set for the Oracle tools: %s", tnsAdmin, why);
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
    const char* refused = FolderRefusal(entries.home);
    const char* what = c_homeRefused;
    const std::string* value = &entries.home;
    if (!refused && !entries.tnsAdmin.empty()) {
        refused = FolderRefusal(entries.tnsAdmin);
        what = c_tnsAdminRefused;
        value = &entries.tnsAdmin;
    }
    if (refused) {
        failure = what + *value + c_refusedFor + refused;
        return eFolderRefused;
    }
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
    char productHome[OraToolEnvironment::c_dirSize] = {};
    if (GetTrelvanHomeDir(productHome, sizeof productHome) != 0) {
        ORA_ERROR(event, tag, "Unable to get Tavcore directory for setting SQLPATH");
        KeepSqlPathEntries(event, tag);
        return;
    }
    const std::string sqlPath = std::string(productHome) + c_sqlPathLeaf;
    // SQL*Plus reads SQLPATH as a list of folders split at ":" and runs the
    // login script it finds in one: a product home that the list would not
    // read as that one folder (by the loader's rule, the stricter) is not
    // set.
    if (const char* why = PathList::Refusal(sqlPath)) {
        ORA_ERROR(event, tag, "SQLPATH not set to [%s]: %s", sqlPath, why);
        KeepSqlPathEntries(event, tag);
        return;
    }
    if (SETENVIRONMENTVARIABLE(c_sqlPathName, sqlPath.c_str()) == 0)
        ORA_ERROR(event, tag, "SETENVIRONMENTVARIABLE(SQLPATH=%s) failed, lastError = [%d]", sqlPath, GETLASTERROR());
    else
        ORA_DEBUG_LVL(event, tag, 2, "SETENVIRONMENTVARIABLE(SQLPATH=%s)", sqlPath);
}
