#include "agent/OraAgentBase20.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

#include "agent/LibraryPath.h"
#include "agent/NlsSettings.h"
#include "agent/OraToolEnvironment.h"
#include "appmgr/OracleInstance.h"
#include "common/OracleProp_t.h"
#include "event/EvEvent.h"
#include "info/KyPaths.h"
#include "jobmgr/EvRstTask.h"
#include "util/KyEnvironment.h"

namespace {

const char* const c_fillTag = "OraAgentBase20::FillUnixEnv";
const char* const c_nlsTag = "OraAgentBase20::GetNlsLang";
const char* const c_uniqueTag = "OraAgentBase20::SetDBUniqueNameEnv";

const size_t c_nlsSize = 512;
const size_t c_dirSize = 2048;
const size_t c_libraryPathSize = 4096;
const uint32_t c_skipTargetConnectionOption = 0x496CED6F;
const char* const c_osAuthUser = "/";

const char* const c_nameLibraryPath = "LD_LIBRARY_PATH";
const char* const c_nameNlsLang = "NLS_LANG";
const char* const c_nameDateFormat = "NLS_DATE_FORMAT";
const char* const c_nameUniqueName = "ORACLE_UNQNAME";
const char* const c_nameProxy = "http_proxy";

typedef OraBaseContext C;

}  // namespace

int OraAgentBase20::GetNlsLang(char* buffer, const char* sid)
{
    OracleProp_t* prop = m_context->GetOracleProp();
    if (sid && prop)
        prop->m_sid = sid;
    NlsSettings::Source source = NlsSettings::eDefault;
    const std::string lang = NlsSettings::Lang(prop ? prop->m_sid : std::string(sid ? sid : ""), source);
    if (source == NlsSettings::eDefault)
        Ev().Debug(c_nlsTag, "registry key NLS_LANG not set therefore setting NLS_LANG to %s", lang.c_str());
    std::snprintf(buffer, c_nlsSize, "%s", lang.c_str());
    return 0;
}

int OraAgentBase20::GetNlsDateFormat(char* buffer)
{
    bool found = false;
    std::snprintf(buffer, c_nlsSize, "%s", NlsSettings::DateFormat(found).c_str());
    return 0;
}

std::string OraAgentBase20::GetBrowseConnectSID()
{
    OraBaseContext& ctx = *m_context;
    if (ctx.IsDuplicate()) {
        int32_t skipTarget = 0;
        if (EvRstTask* task = ctx.GetRstTask())
            task->getIntOption(c_skipTargetConnectionOption, skipTarget);
        const DuplicateTargetProp_t* target = ctx.GetDupTargetProp();
        if (skipTarget == 0 && target && target->m_connectUser == c_osAuthUser)
            return target->m_sid;
    }
    const OracleProp_t* prop = ctx.GetOracleProp();
    return prop ? prop->m_sid : std::string();
}

void OraAgentBase20::SetDBUniqueNameEnv()
{
    OraBaseContext& ctx = *m_context;
    const unsigned long long jobMode = ctx.GetJobMode();
    const bool tableRestore = (jobMode & C::eJmTableRestore) != 0;
    std::string uniqueName;
    bool wallet = false;
    const bool instanceCase = ctx.IsDuplicate() || (tableRestore && !(jobMode & C::eJmSnapshot)) || ctx.IsPDBClone();
    if (instanceCase && ctx.IsRmanNoCatalog()) {
        if (OracleInstance* instance = ctx.GetOracleInstance()) {
            instance->getDBUniqueName(uniqueName);
            instance->getWalletAuthentication(wallet);
        }
    } else if (!ctx.IsDuplicate() && !ctx.IsPDBClone() && !tableRestore) {
        if (const OracleProp_t* prop = ctx.GetOracleProp())
            uniqueName = prop->m_uniqueDbName;
        wallet = ctx.GetWalletAuthentication();
    }
    if (!wallet)
        return;
    if (uniqueName.empty()) {
        Ev().Debug(c_uniqueTag, "DB Unique name is empty");
        return;
    }
    if (SETENVIRONMENTVARIABLE(c_nameUniqueName, uniqueName.c_str()) == 0)
        Ev().Error(c_uniqueTag, "SETENVIRONMENTVARIABLE(ORACLE_UNQNAME=%s) failed, lastError = [%d]",
                   uniqueName.c_str(), GETLASTERROR());
}

int OraAgentBase20::FillUnixEnv(char** names, char** values, const char* sid, const char* oracleHome,
                                const char* oraOSUser)
{
    typedef OraToolEnvironment E;
    OraBaseContext& ctx = *m_context;
    char nlsLang[c_nlsSize] = {};
    char dateFormat[c_nlsSize] = {};
    GetNlsLang(nlsLang, sid);
    GetNlsDateFormat(dateFormat);

    std::string useSid = sid ? sid : "";
    std::string home = oracleHome ? oracleHome : "";
    std::string user = oraOSUser ? oraOSUser : "";
    if (!sid || !oracleHome || !oraOSUser) {
        const OracleProp_t* prop = ctx.GetOracleProp();
        useSid = GetBrowseConnectSID();
        home = prop ? prop->m_oracleHome : std::string();
        user = prop ? prop->m_oraOSUser : std::string();
    }
    for (int i = E::eHome; i <= E::eNlsLang; ++i)
        E::Name(names, static_cast<E::Index>(i));
    E::Value(values, E::eHome, home);
    E::Value(values, E::eSid, useSid);
    E::Value(values, E::eNlsLang, nlsLang);

    char installDir[c_dirSize] = {};
    if (GetTrelvanBasePath(installDir, sizeof installDir) != 0)
        return -1;
    char current[c_libraryPathSize] = {};
    const size_t length = GETENVIRONMENTVARIABLE(c_nameLibraryPath, current, sizeof current);
    const std::string path = length > 0 && length < sizeof current ? std::string(current) : std::string();
    E::Value(values, E::eLibraryPath, LibraryPath::Build(path, installDir, home));
    E::Value(values, E::eUser, user);
    const OracleProp_t* prop = ctx.GetOracleProp();
    if (prop && !prop->m_tnsAdmin.empty()) {
        E::Name(names, E::eTnsAdmin);
        E::Value(values, E::eTnsAdmin, prop->m_tnsAdmin);
    }

    std::string failure;
    if (!E::Set(c_nameNlsLang, nlsLang, failure) || !E::Set(c_nameDateFormat, dateFormat, failure))
        return SetFirstErr(c_fillTag, true, "%s", failure.c_str());
    E::SetSqlPath(Ev(), c_fillTag);
    SetDBUniqueNameEnv();
    SetCustomizedEnvironment();
    if (ctx.GetOraBaseEnv().empty())
        SetOracleBaseEnv(home.c_str(), ctx.GetOraBaseEnv(), user.c_str());
    UnsetEnv(c_nameProxy);
    return 0;
}
