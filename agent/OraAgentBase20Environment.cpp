#include "agent/OraAgentBase20.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

#include "agent/LibraryPath.h"
#include "agent/NlsSettings.h"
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
const char* const c_sqlPathLeaf = "/Tavcore";

const char* const c_nameHome = "ORACLE_HOME";
const char* const c_nameSid = "ORACLE_SID";
const char* const c_nameLibraryPath = "LD_LIBRARY_PATH";
const char* const c_nameUser = "ORACLE_USER";
const char* const c_nameNlsLang = "NLS_LANG";
const char* const c_nameTnsAdmin = "TNS_ADMIN";
const char* const c_nameDateFormat = "NLS_DATE_FORMAT";
const char* const c_nameSqlPath = "SQLPATH";
const char* const c_nameUniqueName = "ORACLE_UNQNAME";
const char* const c_nameProxy = "http_proxy";

enum EnvIndex { eHome, eSid, eLibraryPath, eUser, eNlsLang, eTnsAdmin };

typedef OraBaseContext C;

// The lists' entries belong to the caller, who releases them with free().
char* Copy(const std::string& text) { return ::strdup(text.c_str()); }

void Fill(char** list, EnvIndex index, const std::string& text) { list[index] = Copy(text); }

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
    const char* const fixedNames[] = {c_nameHome, c_nameSid, c_nameLibraryPath, c_nameUser, c_nameNlsLang};
    for (int i = eHome; i <= eNlsLang; ++i)
        names[i] = Copy(fixedNames[i]);
    Fill(values, eHome, home);
    Fill(values, eSid, useSid);
    Fill(values, eNlsLang, nlsLang);

    char installDir[c_dirSize] = {};
    if (GetTrelvanBasePath(installDir, sizeof installDir) != 0)
        return -1;
    char current[c_libraryPathSize] = {};
    const size_t length = GETENVIRONMENTVARIABLE(c_nameLibraryPath, current, sizeof current);
    const std::string path = length > 0 && length < sizeof current ? std::string(current) : std::string();
    Fill(values, eLibraryPath, LibraryPath::Build(path, installDir, home));
    Fill(values, eUser, user);
    const OracleProp_t* prop = ctx.GetOracleProp();
    if (prop && !prop->m_tnsAdmin.empty()) {
        names[eTnsAdmin] = Copy(c_nameTnsAdmin);
        Fill(values, eTnsAdmin, prop->m_tnsAdmin);
    }

    if (SETENVIRONMENTVARIABLE(c_nameNlsLang, nlsLang) == 0)
        return SetFirstErr(c_fillTag, true, "SETENVIRONMENTVARIABLE(NLS_LANG=%s) failed, lastError=%d", nlsLang,
                           GETLASTERROR());
    if (SETENVIRONMENTVARIABLE(c_nameDateFormat, dateFormat) == 0)
        return SetFirstErr(c_fillTag, true, "SETENVIRONMENTVARIABLE(NLS_DATE_FORMAT=%s) failed, lastError=%d",
                           dateFormat, GETLASTERROR());
    char productHome[c_dirSize] = {};
    if (GetTrelvanHomeDir(productHome, sizeof productHome) != 0) {
        Ev().Error(c_fillTag, "Unable to get Tavcore directory for setting SQLPATH");
    } else {
        const std::string sqlPath = std::string(productHome) + c_sqlPathLeaf;
        if (SETENVIRONMENTVARIABLE(c_nameSqlPath, sqlPath.c_str()) == 0)
            Ev().Error(c_fillTag, "SETENVIRONMENTVARIABLE(SQLPATH=%s) failed, lastError = [%d]", sqlPath.c_str(),
                       GETLASTERROR());
    }
    SetDBUniqueNameEnv();
    SetCustomizedEnvironment();
    if (ctx.GetOraBaseEnv().empty())
        SetOracleBaseEnv(home.c_str(), ctx.GetOraBaseEnv(), user.c_str());
    UnsetEnv(c_nameProxy);
    return 0;
}
