/*
 * Prepares the process environment for the Oracle tools a job runs: NLS language and date format,
 * SID, home, OS user, library path, SQL path, the wallet's unique name and the Oracle base.
 * FillUnixEnv fixes the order. BrowseConnectSid and UniqueNameEnv hold the choices that duplicate,
 * table-restore and PDB-clone jobs change. GetBrowseConnectSID and SetDBUniqueNameEnv share them,
 * but only log the failure that FillUnixEnv would return as its first error.
 */
#include "agent/OraAgentBase20.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

#include "agent/LibraryPath.h"
#include "agentshared/AgentWords.h"
#include "agentshared/NlsSettings.h"
#include "agentshared/OraToolEnvironment.h"
#include "agentshared/ShownFirstError.h"
#include "appmgr/ApplProperties.h"
#include "appmgr/OracleInstance.h"
#include "common/OracleProp_t.h"
#include "common/RawEventArguments.h"
#include "common/ShownFormat.h"
#include "common/TaskOptionIds.h"
#include "event/EvEvent.h"
#include "info/KyPaths.h"
#include "jobmgr/EvRstTask.h"
#include "util/KyEnvironment.h"

namespace {

using agentword::c_dateFormatVariable;
using agentword::c_nlsLangVariable;
using agentword::c_osAuthConnect;

const char* const c_fillTag = "OraAgentBase20::FillUnixEnv";
const char* const c_nlsTag = "OraAgentBase20::GetNlsLang";
const char* const c_uniqueTag = "OraAgentBase20::SetDBUniqueNameEnv";

const size_t c_nlsSize = NlsSettings::c_valueSize;
// The process's LD_LIBRARY_PATH is read this far.
const size_t c_libraryPathSize = 4096;

const char* const c_nameUniqueName = agentword::c_uniqueNameVariable;
const char* const c_nameProxy = "http_proxy";

typedef OraBaseContext C;

// The SID the browse connection uses. False when the duplicate restore's
// skip-target option could not be read: the target's SID would then stand in
// for the job's own.
bool BrowseConnectSid(OraBaseContext& ctx, std::string& sid, std::string& failure)
{
    // A duplicate uses the target's SID only when the target connects by OS authentication and the
    // skip option is 0; a duplicate without a restore task counts as not skipping.
    if (ctx.IsDuplicate()) {
        int32_t skipTarget = 0;
        if (EvRstTask* task = ctx.GetRstTask()) {
            if (task->getIntOption(taskopt::restore::c_optSkipTargetConnection, skipTarget) < 0) {
                failure = "Query of restore option [skip target connection] failed";
                return false;
            }
        }
        const DuplicateTargetProp_t* target = ctx.GetDupTargetProp();
        if (skipTarget == 0 && target && target->m_connectUser == c_osAuthConnect) {
            sid = target->m_sid;
            return true;
        }
    }
    const OracleProp_t* prop = ctx.GetOracleProp();
    // Without Oracle properties the SID is empty, and the call still succeeds.
    sid = prop ? prop->m_sid : std::string();
    return true;
}

// Sets ORACLE_UNQNAME for a wallet connection. False when the instance's
// unique name or wallet setting could not be read: without them the wallet
// would be opened for no database, or not at all; or when the name is no
// plain name.
bool UniqueNameEnv(OraBaseContext& ctx, EvEvent& event, std::string& failure)
{
    const unsigned long long jobMode = ctx.GetJobMode();
    const bool tableRestore = (jobMode & C::eJmTableRestore) != 0;
    std::string uniqueName;
    bool wallet = false;
    // Duplicate, PDB-clone and non-snapshot table-restore jobs read the name from the instance,
    // and only when RMAN runs without a catalog. Otherwise, and for a snapshot table restore,
    // nothing is read and wallet stays false.
    const bool instanceCase = ctx.IsDuplicate() || (tableRestore && !(jobMode & C::eJmSnapshot)) || ctx.IsPDBClone();
    if (instanceCase && ctx.IsRmanNoCatalog()) {
        if (OracleInstance* instance = ctx.GetOracleInstance()) {
            if (PropertyQueryFailed(instance->getDBUniqueName(uniqueName))) {
                failure = "Query of the instance's DB unique name failed";
                return false;
            }
            if (PropertyQueryFailed(instance->getWalletAuthentication(wallet))) {
                failure = "Query of the instance's wallet authentication failed";
                return false;
            }
        }
    } else if (!ctx.IsDuplicate() && !ctx.IsPDBClone() && !tableRestore) {
        if (const OracleProp_t* prop = ctx.GetOracleProp())
            uniqueName = prop->m_uniqueDbName;
        wallet = ctx.GetWalletAuthentication();
    }
    // Without a wallet no ORACLE_UNQNAME is set and nothing fails, whatever the name.
    if (!wallet)
        return true;
    if (uniqueName.empty()) {
        ORA_DEBUG(event, c_uniqueTag, "DB Unique name is empty");
        return true;
    }
    // The tools build the wallet's and the admin folders' names of it.
    if (const char* why = OraToolEnvironment::NameRefusal(uniqueName)) {
        failure = OraToolEnvironment::Refused(c_nameUniqueName, uniqueName, why);
        return false;
    }
    // A failed set is only logged; true is still returned, so the fill goes on.
    if (SETENVIRONMENTVARIABLE(c_nameUniqueName, uniqueName.c_str()) == 0)
        ORA_ERROR(event, c_uniqueTag, "SETENVIRONMENTVARIABLE(ORACLE_UNQNAME=%s) failed, lastError = [%d]", uniqueName,
                  GETLASTERROR());
    return true;
}

}  // namespace

int OraAgentBase20::GetNlsLang(char* buffer, const char* sid)
{
    OracleProp_t* prop = m_context->GetOracleProp();
    // A given SID is written into the context's properties, so later readers of m_sid see it too.
    if (sid && prop)
        prop->m_sid = sid;
    NlsSettings::Source source = NlsSettings::eDefault;
    const std::string lang = NlsSettings::Lang(prop ? prop->m_sid : std::string(sid ? sid : ""), source);
    if (source == NlsSettings::eDefault)
        ORA_DEBUG(Ev(), c_nlsTag, "registry key NLS_LANG not set therefore setting NLS_LANG to %s", lang);
    // buffer must hold c_nlsSize bytes; a longer value is cut, and the call always returns 0.
    std::snprintf(buffer, c_nlsSize, "%s", lang.c_str());
    return 0;
}

int OraAgentBase20::GetNlsDateFormat(char* buffer)
{
    bool found = false;
    // Whether a date format was found is not used: the buffer gets whatever DateFormat returns,
    // and the call returns 0.
    std::snprintf(buffer, c_nlsSize, "%s", NlsSettings::DateFormat(found).c_str());
    return 0;
}

std::string OraAgentBase20::GetBrowseConnectSID()
{
    std::string sid;
    std::string failure;
    if (!BrowseConnectSid(*m_context, sid, failure))
        ORA_ERROR(Ev(), c_fillTag, "%s", failure.c_str());
    return sid;
}

void OraAgentBase20::SetDBUniqueNameEnv()
{
    std::string failure;
    if (!UniqueNameEnv(*m_context, Ev(), failure))
        ORA_ERROR(Ev(), c_uniqueTag, "%s", failure.c_str());
}

int OraAgentBase20::FillUnixEnv(char** names, char** values, const char* sid, const char* oracleHome,
                                const char* oraOSUser)
{
    typedef OraToolEnvironment E;
    OraBaseContext& ctx = *m_context;
    char nlsLang[c_nlsSize] = {};
    char dateFormat[c_nlsSize] = {};
    // The NLS values are read before the SID is resolved, so a null sid means the properties' SID
    // is used.
    GetNlsLang(nlsLang, sid);
    GetNlsDateFormat(dateFormat);

    std::string useSid = sid ? sid : "";
    std::string home = oracleHome ? oracleHome : "";
    std::string user = oraOSUser ? oraOSUser : "";
    std::string failure;
    // If any of the three is missing, all three come from the context: with sid given but
    // oracleHome null, the given sid is still replaced by the browse SID.
    if (!sid || !oracleHome || !oraOSUser) {
        const OracleProp_t* prop = ctx.GetOracleProp();
        if (!BrowseConnectSid(ctx, useSid, failure))
            return ORA_FIRST_ERR(*this, c_fillTag, true, "%s", failure.c_str());
        home = prop ? prop->m_oracleHome : std::string();
        user = prop ? prop->m_oraOSUser : std::string();
    }
    const OracleProp_t* prop = ctx.GetOracleProp();
    const E::Entries entries{home, useSid, nlsLang, user, prop ? prop->m_tnsAdmin : std::string()};
    const E::Fill filled =
        E::FillLists(Ev(), c_fillTag, names, values, entries, c_libraryPathSize, &LibraryPath::Build, failure);
    // A missing install folder returns -1 without recording a first error; every other failure
    // records its text.
    if (filled == E::eNoInstallDir)
        return -1;
    if (filled != E::eFilled)
        return ORA_FIRST_ERR(*this, c_fillTag, true, "%s", failure.c_str());

    if (!E::Set(c_nlsLangVariable, nlsLang, failure) || !E::Set(c_dateFormatVariable, dateFormat, failure))
        return ORA_FIRST_ERR(*this, c_fillTag, true, "%s", failure.c_str());
    E::SetSqlPath(Ev(), c_fillTag);
    if (!UniqueNameEnv(ctx, Ev(), failure))
        return ORA_FIRST_ERR(*this, c_fillTag, true, "%s", failure.c_str());
    SetCustomizedEnvironment();
    // The Oracle base is set only when the context has none yet.
    if (ctx.GetOraBaseEnv().empty())
        SetOracleBaseEnv(home.c_str(), ctx.GetOraBaseEnv(), user.c_str());
    UnsetEnv(c_nameProxy);
    return 0;
}
