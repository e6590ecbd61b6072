/*
 * Loads one Oracle instance's properties into the context's Oracle property record.
 * ReadInstanceProp picks or creates the instance object and reads the home, SID, OS user, archive
 * log mode, wallet flag, TNS_ADMIN, connect user and backup role. LoadDatabaseProps then reads the
 * credentials, version and names, switches a cloud database to its proxy home, reads the job's
 * names, the SBT library and the catalog, and finally lets a derived context load its part. Every
 * query goes through c_load, so the first failed query ends the load.
 */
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
#include "context/OperationFailures.h"
#include "context/OracleHomeOwner.h"
#include "event/EvEvent.h"
#include "oracle/OraHelpers.h"
#include "orainfo/OraInfoBase.h"
#include "tav/DecryptThePassword.h"
#include "tav/TavDBAgentsCommonUtils.h"

namespace {

const char* const c_unit = "OracleContextInstanceProp";
const char* const c_osUserSig = "int OracleContext::AutoSetOSUser(OracleInstance*, unsigned long long)";
const char* const c_osUserMutexFormat = "OraUserName_%ld";
const size_t c_decipherSlack = 10;
using ctxfail::c_instanceProperty;

// A property the record does not carry keeps its preset; one whose query
// failed must not: the job would connect or run with something it was not given.
const OperationFailures c_load("OracleContext::LoadInstanceProp",
                               "TAVError OracleContext::LoadInstanceProp(unsigned long long)", c_instanceProperty,
                               c_unit);

}  // namespace

TAVError OracleContext::ReadConnectCredentials(OracleInstance& instance, bool wallet)
{
    OracleProp_t& prop = *m_oraProp;
    std::string text;
    // A service name that was read but is empty still fails the load, because no connection could
    // be made without it.
    if (TAVError e = c_load.Read(instance.getConnectService(text), "getConnectService"); e.IsError())
        return e;
    if (text.empty())
        return c_load.Failure(ORA_MAKE_STRING("Oracle TNS service name is empty"));
    prop.m_connectService = text;

    std::string stored;
    if (TAVError e = c_load.Read(instance.getConnectPassword(stored), "getConnectPassword"); e.IsError())
        return e;
    // With wallet authentication and no connect user, the stored text is taken as it is: it is not
    // deciphered and not checked for emptiness.
    if (wallet && prop.m_connectUser.empty()) {
        prop.m_connectPassword = stored;
        return TAVError::Success();
    }
    // Deciphered in place in a buffer of the stored length and some
    // room; the record takes only a deciphered text.
    SecretText plain;
    char* buffer = plain.Buffer(stored.size() + c_decipherSlack);
    std::memcpy(buffer, stored.data(), stored.size());
    // A nonzero answer fails the load before the record changes, so the connect password keeps the
    // preset that ReadInstanceProp gave it.
    if (DecryptThePassword(buffer, nullptr) != 0)
        return c_load.Failure(ORA_MAKE_STRING("Oracle password decrypt failed"));
    plain.Settle();
    if (plain.empty())
        return c_load.Failure(ORA_MAKE_STRING("sqlplus connect password is empty. wallet authentication Flag = [%s]",
                                              wallet ? "true" : "false"));
    // The record is written only after every check has passed. It therefore holds either a
    // non-empty deciphered text or its preset.
    prop.m_connectPassword = std::move(plain);
    return TAVError::Success();
}

TAVError OracleContext::UseCloudDatabaseHome()
{
    OracleProp_t& prop = *m_oraProp;
    // The cloud flag is set before the home lookup, so it stays set even when the lookup fails.
    SetCloudDBInstance(true);
    uint64_t proxyClientId = 0;
    std::string home;
    // The lookup depends on prop.m_oraVersion, which LoadDatabaseProps reads just before calling
    // this step.
    if (TavDBAgentsCommonUtils::GetDatabaseHomePathOnProxy(GetClientId(), KY_APPTYPE_ORACLE, prop.m_oraVersion,
                                                           proxyClientId, home) != 0)
        return c_load.Failure(
            ORA_MAKE_STRING("Failed to retrieve ORACLE_HOME on Proxy to connect to PaaS instance %s", prop.m_sid));
    prop.m_oracleHome = home;
    std::string owner;
    // The owner is looked up for the home path itself. The OS user found this way replaces
    // whatever AutoSetOSUser set.
    const CXqError ownerError = OracleHomeOwner::Find(&Ev(), home, owner);
    if (ownerError.IsError()) {
        // The owner lookup's own error text goes only to the log, while the failure carries a
        // fixed text.
        ORA_LOG(-1, c_load.Signature(), "%s", ownerError.AsString());
        return c_load.Failure(ORA_MAKE_STRING("Invalid ORACLE_HOME:sqlplus executable properties retrieval failed"));
    }
    prop.m_oraOSUser = owner;
    // A cloud database always connects as a normal user, overriding the role read in
    // ReadInstanceProp.
    SetBackupUserRole(OraInfoBase::eConnectAsNormalUser);
    return TAVError::Success();
}

TAVError OracleContext::ReadJobDatabaseNames(OracleInstance& instance)
{
    OracleProp_t& prop = *m_oraProp;
    std::string text;
    // A restore fills the version and the unique name only when the loaded instance left them
    // empty. The version then comes from the context's own instance, and the unique name falls
    // back to the loaded instance's database name.
    if (GetJobMode() & eJmRestore) {
        if (prop.m_oraVersion.empty()) {
            // When the context has no instance of its own, the version stays empty and the load
            // does not fail.
            if (OracleInstance* source = GetOracleInstance()) {
                if (TAVError e = c_load.Read(source->getOracleVersion(text), "getOracleVersion"); e.IsError())
                    return e;
                prop.m_oraVersion = text;
            }
        }
        if (prop.m_uniqueDbName.empty()) {
            text.clear();
            if (TAVError e = c_load.Read(instance.getDatabaseName(text), "getDatabaseName"); e.IsError())
                return e;
            prop.m_uniqueDbName = text;
        }
    } else if (GetJobMode() & eJmBackup) {
        OracleInstance* own = GetOracleInstance();
        // Without an instance of its own, the answer is c_propertyNotSet, which is handled like a
        // name the server does not hold yet.
        const int answer = own ? own->getDatabaseName(text) : c_propertyNotSet;
        // A name the server does not hold yet is only logged; a query that
        // failed is not: the name goes into what the job reports.
        if (TAVError e = c_load.Read(answer, "getDatabaseName"); e.IsError())
            return e;
        if (answer != 0)
            ORA_LOG(0, c_load.Signature(), "DB Name not populated yet in VH DB");
        // m_dbName is overwritten even when the name is empty. A job that is neither a restore nor
        // a backup reads no names here.
        prop.m_dbName = text;
    }
    return TAVError::Success();
}

TAVError OracleContext::LoadDatabaseProps(OracleInstance& instance, bool wallet)
{
    OracleProp_t& prop = *m_oraProp;
    // OS authentication skips the credentials, so the service and password keep the
    // KY_DEFAULT_STR_PROP_VALUE presets from ReadInstanceProp.
    if (prop.m_connectUser != OracleProp_t::c_osAuthUser) {
        TAVError result = ReadConnectCredentials(instance, wallet);
        if (result.IsError())
            return result;
    }

    std::string text;
    if (TAVError e = c_load.Read(instance.getOracleVersion(text), "getOracleVersion"); e.IsError())
        return e;
    prop.m_oraVersion = text;
    text.clear();
    if (TAVError e = c_load.Read(instance.getDBUniqueName(text), "getDBUniqueName"); e.IsError())
        return e;
    prop.m_uniqueDbName = text;

    // The proxy home is used only when there is no job (job id 0), the application type is plain
    // Oracle and the client is a cloud database client.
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
    if (TAVError e = c_load.Read(instance.getSbtLibName(text), "getSbtLibName"); e.IsError())
        return e;
    prop.m_sbtLibName = text;
    ORA_DEBUG(Ev(), c_load.Tag(),
              "ORACLE_HOME=[%s] SID=[%s] OS user=[%s] connect user=[%s] Password = *** service=[%s] "
              "TNS_ADMIN=[%s] version=[%s] unique name=[%s] SBT library=[%s] wallet=[%s] role=[%d]",
              prop.m_oracleHome, prop.m_sid, prop.m_oraOSUser, prop.m_connectUser, prop.m_connectService,
              prop.m_tnsAdmin, prop.m_oraVersion, prop.m_uniqueDbName, prop.m_sbtLibName, wallet ? "true" : "false",
              GetBackupUserRole());

    // The catalog is loaded after the names. The derived context's step comes last, so it sees
    // everything loaded before it.
    result = LoadRmanCatalogProp();
    if (result.IsError())
        return result;
    return LoadInstPropsForOracleDerivedAgents(&instance);
}

TAVError OracleContext::LoadInstanceProp(unsigned long long instanceId)
{
    // Each failure is reported where it is built; the caller is handed a
    // copy, as of a failure passed up from a step.
    return TAVError(ReadInstanceProp(instanceId), false);
}

TAVError OracleContext::ReadInstanceProp(unsigned long long instanceId)
{
    const bool sapOracle = GetAppType() == KY_APPTYPE_SAP_ORACLE;
    // created owns an object made for a given id and frees it on return, so the instance pointer
    // must not outlive this call. Id 0 uses the context's own object instead.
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
        return c_load.Failure(ORA_MAKE_STRING("Error getting instance properties from Varnhub"));

    // The record must be allocated before the first write through m_oraProp. Every later step,
    // including AutoSetOSUser, writes into it.
    AllocateOracleProp();
    OracleProp_t& prop = *m_oraProp;

    std::string text;
    if (TAVError e = c_load.Read(instance->getOracleHome(text), "getOracleHome"); e.IsError())
        return e;
    prop.m_oracleHome = text;

    text.clear();
    // Only Documentum reads the Oracle SID first. If that SID is empty, or for any other
    // application type, the instance name is used; for example, a Documentum instance with an
    // empty SID takes its instance name.
    if (GetAppType() == KY_APPTYPE_DOCUMENTUM) {
        if (TAVError e = c_load.Read(instance->getOracleSid(text), "getOracleSid"); e.IsError())
            return e;
    }
    if (text.empty()) {
        if (TAVError e = c_load.Read(instance->getInstanceName(text), "getInstanceName"); e.IsError())
            return e;
    }
    prop.m_sid = text;

    // AutoSetOSUser builds its path from the home read above, so the order matters. Its -1 (user
    // not found) does not stop the load.
    if (AutoSetOSUser(instance, instanceId) == c_osUserUnread)
        return c_load.Unread("getOracleUser");

    // The value is seeded with the record's current value, so a getter that leaves it untouched
    // writes the same value back.
    bool archiveLog = prop.m_archLogMode;
    if (TAVError e = c_load.Read(instance->getArchiveLogMode(archiveLog), "getArchiveLogMode"); e.IsError())
        return e;
    prop.m_archLogMode = archiveLog;
    bool wallet = false;
    if (TAVError e = c_load.Read(instance->getWalletAuthentication(wallet), "getWalletAuthentication"); e.IsError())
        return e;
    SetWalletAuthentication(wallet);

    text.clear();
    if (TAVError e = c_load.Read(instance->getTnsAdmin(text), "getTnsAdmin"); e.IsError())
        return e;
    prop.m_tnsAdmin = text;
    text.clear();
    if (TAVError e = c_load.Read(instance->getConnectUser(text), "getConnectUser"); e.IsError())
        return e;
    // The user is lowered here, before LoadDatabaseProps compares it with c_osAuthUser and tests
    // it for emptiness; "SYS" becomes "sys".
    KyOracleToLowerCase(text);
    prop.m_connectUser = text;

    // An unread role would connect as SYSDBA, the stronger default, in place of SYSBACKUP.
    int role = 0;
    if (TAVError e = c_load.Read(instance->getOracleBackupRole(role), "getOracleBackupRole"); e.IsError())
        return e;
    SetBackupUserRole(role);

    prop.m_connectPassword = KY_DEFAULT_STR_PROP_VALUE;
    prop.m_connectService = KY_DEFAULT_STR_PROP_VALUE;
    return LoadDatabaseProps(*instance, wallet);
}

int OracleContext::AutoSetOSUser(OracleInstance* instance, unsigned long long instanceId)
{
    // Expects m_oraProp to be allocated and its home already set, as ReadInstanceProp does before
    // calling.
    OracleProp_t& prop = *m_oraProp;
    std::string user;
    // A failed query is no empty user: detecting one would write it back over
    // what the record holds.
    if (PropertyQueryFailed(instance->getOracleUser(user)))
        return c_osUserUnread;
    // The user is assigned before the emptiness check, so if detection then fails the record's OS
    // user stays empty.
    prop.m_oraOSUser = user;
    if (!user.empty())
        return 0;

    // For example, the home "/u01/app/db" gives "/u01/app/db/bin/oracle".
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
    // The mutex name carries the instance id, so writers to the same instance serialise. Every
    // load of id 0 shares the name "OraUserName_0".
    std::snprintf(name, sizeof(name), c_osUserMutexFormat, static_cast<long>(instanceId));
    FXNamedMutex writers(name);
    // Whether the lock was taken is judged by the lock count, not by a return value.
    writers.Lock();
    // Written only under the mutex; without it the record keeps what it has
    // and this job still runs as the detected user.
    if (writers.GetLockCount() > 0)
        instance->setOracleUser(owner);
    else
        ORA_LOG(-1, c_osUserSig, "Could not take mutex %s; OS user %s not written back", name, owner);
    // The answer is 0 whether or not the user was written back.
    return 0;
}
