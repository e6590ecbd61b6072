#include "contexts/OracleContext.h"

#include <cstdio>
#include <cstring>
#include <memory>

#include "appmgr/KYAppType.h"
#include "appmgr/OracleInstance.h"
#include "appmgr/SAPInstance.h"
#include "common/FXNamedMutex.h"
#include "common/LogWriter.h"
#include "common/MakeString.h"
#include "common/OracleProp_t.h"
#include "common/RawEventArguments.h"
#include "common/SecretText.h"
#include "common/ShownFormat.h"
#include "context/ContextFailure.h"
#include "context/OracleHomeOwner.h"
#include "context/ValueReads.h"
#include "event/EvEvent.h"
#include "oracle/OraHelpers.h"
#include "orainfo/OraInfoBase.h"
#include "tav/DecryptThePassword.h"
#include "tav/TavDBAgentsCommonUtils.h"

namespace {

const char* const c_unit = "OracleContextInstanceProp";
const char* const c_loadTag = "OracleContext::LoadInstanceProp";
const char* const c_loadSig = "TAVError OracleContext::LoadInstanceProp(unsigned long long)";
const char* const c_loadOp = "LoadInstanceProp";
const char* const c_osUserSig = "int OracleContext::AutoSetOSUser(OracleInstance*, unsigned long long)";
const char* const c_osUserMutexFormat = "OraUserName_%ld";
const size_t c_decipherSlack = 10;
using ctxfail::c_instanceProperty;

// A property the record does not carry keeps its preset; one whose query
// failed must not: the job would connect or run with something it was not given.
const ValueReads c_loadReads(c_loadOp, c_loadSig, c_instanceProperty, c_unit);

}  // namespace

TAVError OracleContext::ReadConnectCredentials(OracleInstance& instance, bool wallet)
{
    OracleProp_t& prop = *m_oraProp;
    std::string text;
    ORA_READ_OR_RETURN(c_loadReads, instance.getConnectService(text), "getConnectService");
    if (text.empty())
        return ctxfail::TextAt(c_unit, true, c_loadOp, c_loadSig, __LINE__,
                               ORA_MAKE_STRING("Oracle TNS service name is empty"));
    prop.m_connectService = text;

    std::string stored;
    ORA_READ_OR_RETURN(c_loadReads, instance.getConnectPassword(stored), "getConnectPassword");
    if (wallet && prop.m_connectUser.empty()) {
        prop.m_connectPassword = stored;
        return TAVError::Success();
    }
    // Deciphered in place in a buffer of the stored length and some
    // room; the record takes only a deciphered text.
    SecretText plain;
    char* buffer = plain.Buffer(stored.size() + c_decipherSlack);
    std::memcpy(buffer, stored.data(), stored.size());
    if (DecryptThePassword(buffer, nullptr) != 0)
        return ctxfail::TextAt(c_unit, true, c_loadOp, c_loadSig, __LINE__,
                               ORA_MAKE_STRING("Oracle password decrypt failed"));
    plain.Settle();
    if (plain.empty())
        return ctxfail::TextAt(c_unit, true, c_loadOp, c_loadSig, __LINE__,
                               ORA_MAKE_STRING("sqlplus connect password is empty. wallet authentication Flag = [%s]",
                                               wallet ? "true" : "false"));
    prop.m_connectPassword = std::move(plain);
    return TAVError::Success();
}

TAVError OracleContext::UseCloudDatabaseHome()
{
    OracleProp_t& prop = *m_oraProp;
    SetCloudDBInstance(true);
    uint64_t proxyClientId = 0;
    std::string home;
    if (TavDBAgentsCommonUtils::GetDatabaseHomePathOnProxy(GetClientId(), KY_APPTYPE_ORACLE, prop.m_oraVersion,
                                                           proxyClientId, home) != 0)
        return ctxfail::TextAt(
            c_unit, true, c_loadOp, c_loadSig, __LINE__,
            ORA_MAKE_STRING("Failed to retrieve ORACLE_HOME on Proxy to connect to PaaS instance %s", prop.m_sid));
    prop.m_oracleHome = home;
    std::string owner;
    const CXqError ownerError = OracleHomeOwner::Find(&Ev(), home, owner);
    if (ownerError.IsError()) {
        ORA_LOG(-1, c_loadSig, "%s", ownerError.AsString());
        return ctxfail::TextAt(c_unit, true, c_loadOp, c_loadSig, __LINE__,
                               ORA_MAKE_STRING("Invalid ORACLE_HOME:sqlplus executable properties retrieval failed"));
    }
    prop.m_oraOSUser = owner;
    SetBackupUserRole(OraInfoBase::eConnectAsNormalUser);
    return TAVError::Success();
}

TAVError OracleContext::ReadJobDatabaseNames(OracleInstance& instance)
{
    OracleProp_t& prop = *m_oraProp;
    std::string text;
    if (GetJobMode() & eJmRestore) {
        if (prop.m_oraVersion.empty()) {
            if (OracleInstance* source = GetOracleInstance()) {
                ORA_READ_OR_RETURN(c_loadReads, source->getOracleVersion(text), "getOracleVersion");
                prop.m_oraVersion = text;
            }
        }
        if (prop.m_uniqueDbName.empty()) {
            text.clear();
            ORA_READ_OR_RETURN(c_loadReads, instance.getDatabaseName(text), "getDatabaseName");
            prop.m_uniqueDbName = text;
        }
    } else if (GetJobMode() & eJmBackup) {
        OracleInstance* own = GetOracleInstance();
        const int answer = own ? own->getDatabaseName(text) : c_propertyNotSet;
        // A name the server does not hold yet is only logged; a query that
        // failed is not: the name goes into what the job reports.
        ORA_READ_OR_RETURN(c_loadReads, answer, "getDatabaseName");
        if (answer != 0)
            ORA_LOG(0, c_loadSig, "DB Name not populated yet in VH DB");
        prop.m_dbName = text;
    }
    return TAVError::Success();
}

TAVError OracleContext::LoadDatabaseProps(OracleInstance& instance, bool wallet)
{
    OracleProp_t& prop = *m_oraProp;
    if (prop.m_connectUser != OracleProp_t::c_osAuthUser) {
        TAVError result = ReadConnectCredentials(instance, wallet);
        if (result.IsError())
            return result;
    }

    std::string text;
    ORA_READ_OR_RETURN(c_loadReads, instance.getOracleVersion(text), "getOracleVersion");
    prop.m_oraVersion = text;
    text.clear();
    ORA_READ_OR_RETURN(c_loadReads, instance.getDBUniqueName(text), "getDBUniqueName");
    prop.m_uniqueDbName = text;

    if (GetJobId() == 0 && GetAppType() == KY_APPTYPE_ORACLE &&
        TavDBAgentsCommonUtils::IsCloudDatabaseClient(GetClientId())) {
        TAVError result = UseCloudDatabaseHome();
        if (result.IsError())
            return result;
    }
    TAVError result = ReadJobDatabaseNames(instance);
    if (result.IsError())
        return result;

    text.clear();
    ORA_READ_OR_RETURN(c_loadReads, instance.getSbtLibName(text), "getSbtLibName");
    prop.m_sbtLibName = text;
    ORA_DEBUG(Ev(), c_loadTag,
              "ORACLE_HOME=[%s] SID=[%s] OS user=[%s] connect user=[%s] Password = *** service=[%s] "
              "TNS_ADMIN=[%s] version=[%s] unique name=[%s] SBT library=[%s] wallet=[%s] role=[%d]",
              prop.m_oracleHome, prop.m_sid, prop.m_oraOSUser, prop.m_connectUser, prop.m_connectService,
              prop.m_tnsAdmin, prop.m_oraVersion, prop.m_uniqueDbName, prop.m_sbtLibName, wallet ? "true" : "false",
              GetBackupUserRole());

    result = LoadRmanCatalogProp();
    if (result.IsError())
        return result;
    return LoadInstPropsForOracleDerivedAgents(&instance);
}

TAVError OracleContext::LoadInstanceProp(unsigned long long instanceId)
{
    const bool sapOracle = GetAppType() == KY_APPTYPE_SAP_ORACLE;
    std::unique_ptr<OracleInstance> created;
    OracleInstance* instance = nullptr;
    if (instanceId != 0) {
        if (sapOracle)
            created.reset(new SAPInstance(static_cast<long long>(instanceId)));
        else
            created.reset(new OracleInstance(static_cast<long long>(instanceId)));
        instance = created.get();
    } else {
        instance = sapOracle ? GetSAPOracleInstance() : GetOracleInstance();
    }
    if (!instance)
        return TAVError(ctxfail::TextAt(c_unit, true, c_loadOp, c_loadSig, __LINE__,
                                        ORA_MAKE_STRING("Error getting instance properties from Varnhub")),
                        false);

    AllocateOracleProp();
    OracleProp_t& prop = *m_oraProp;

    std::string text;
    if (ValueReads::Failed(instance->getOracleHome(text)))
        return TAVError(c_loadReads.Unread(__LINE__, "getOracleHome"), false);
    prop.m_oracleHome = text;

    text.clear();
    if (GetAppType() == KY_APPTYPE_DOCUMENTUM && ValueReads::Failed(instance->getOracleSid(text)))
        return TAVError(c_loadReads.Unread(__LINE__, "getOracleSid"), false);
    if (text.empty() && ValueReads::Failed(instance->getInstanceName(text)))
        return TAVError(c_loadReads.Unread(__LINE__, "getInstanceName"), false);
    prop.m_sid = text;

    if (AutoSetOSUser(instance, instanceId) == c_osUserUnread)
        return TAVError(c_loadReads.Unread(__LINE__, "getOracleUser"), false);

    bool archiveLog = prop.m_archLogMode;
    if (ValueReads::Failed(instance->getArchiveLogMode(archiveLog)))
        return TAVError(c_loadReads.Unread(__LINE__, "getArchiveLogMode"), false);
    prop.m_archLogMode = archiveLog;
    bool wallet = false;
    if (ValueReads::Failed(instance->getWalletAuthentication(wallet)))
        return TAVError(c_loadReads.Unread(__LINE__, "getWalletAuthentication"), false);
    SetWalletAuthentication(wallet);

    text.clear();
    if (ValueReads::Failed(instance->getTnsAdmin(text)))
        return TAVError(c_loadReads.Unread(__LINE__, "getTnsAdmin"), false);
    prop.m_tnsAdmin = text;
    text.clear();
    if (ValueReads::Failed(instance->getConnectUser(text)))
        return TAVError(c_loadReads.Unread(__LINE__, "getConnectUser"), false);
    KyOracleToLowerCase(text);
    prop.m_connectUser = text;

    // An unread role would connect as SYSDBA, the stronger default, in place of SYSBACKUP.
    int role = 0;
    if (ValueReads::Failed(instance->getOracleBackupRole(role)))
        return TAVError(c_loadReads.Unread(__LINE__, "getOracleBackupRole"), false);
    SetBackupUserRole(role);

    prop.m_connectPassword = KY_DEFAULT_STR_PROP_VALUE;
    prop.m_connectService = KY_DEFAULT_STR_PROP_VALUE;
    return TAVError(LoadDatabaseProps(*instance, wallet), false);
}

int OracleContext::AutoSetOSUser(OracleInstance* instance, unsigned long long instanceId)
{
    OracleProp_t& prop = *m_oraProp;
    std::string user;
    // A failed query is no empty user: detecting one would write it back over
    // what the record holds.
    if (PropertyQueryFailed(instance->getOracleUser(user)))
        return c_osUserUnread;
    prop.m_oraOSUser = user;
    if (!user.empty())
        return 0;

    const std::string path = prop.m_oracleHome + "/" + "bin" + "/" + "oracle";
    // A home that is not absolute would name some other file than the
    // server executable.
    if (prop.m_oracleHome.empty() || prop.m_oracleHome[0] != '/') {
        ORA_LOG(-1, c_osUserSig, "Soft Error => Unable to find OSUser for oracle binary [%s]:[%s]", path,
                "ORACLE_HOME is not an absolute path");
        return -1;
    }
    std::string owner;
    const CXqError ownerError = OracleHomeOwner::Find(&Ev(), path, owner);
    if (ownerError.IsError()) {
        ORA_LOG(-1, c_osUserSig, "Soft Error => Unable to find OSUser for oracle binary [%s]:[%s]", path,
                ownerError.AsString());
        return -1;
    }
    prop.m_oraOSUser = owner;

    char name[64];
    std::snprintf(name, sizeof(name), c_osUserMutexFormat, static_cast<long>(instanceId));
    FXNamedMutex writers(name);
    writers.Lock();
    // Written only under the mutex; without it the record keeps what it has
    // and this job still runs as the detected user.
    if (writers.GetLockCount() > 0)
        instance->setOracleUser(owner);
    else
        ORA_LOG(-1, c_osUserSig, "Could not take mutex %s; OS user %s not written back", name, owner);
    return 0;
}
