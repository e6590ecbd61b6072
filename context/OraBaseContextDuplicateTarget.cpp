/*
 * Fills m_dupTargetProp with the connection details used for a duplicate restore and resolves the
 * destination instance id. LoadDupTargetProperties reads wallet authentication and the duplicate
 * name, then takes the destination id from the restore task or, when that is zero, looks it up by
 * instance name and then by database name through GetInstanceIdFromDBName. A destination that is
 * zero or equals the context's own instance fails. The user, password, service and SID come from
 * the context's own instance, or on a RAC client from the first serving node of that instance, not
 * from the resolved destination id. Stored passwords are deciphered with ctxpwd::Decipher, and a
 * result that is too long, undecipherable or empty fails the load.
 */
#include "context/OraBaseContext.h"

#include <cstdint>
#include <string>
#include <vector>

#include "appmgr/ClientApplicationList.h"
#include "appmgr/InstanceByName.h"
#include "appmgr/KYAppType.h"
#include "appmgr/KYClient.h"
#include "appmgr/OracleInstance.h"
#include "appmgr/OracleRacInstance.h"
#include "appmgr/OracleRacInstanceInfo.h"
#include "common/MakeString.h"
#include "common/OracleProp_t.h"
#include "common/RawEventArguments.h"
#include "common/SecretText.h"
#include "common/ShownFormat.h"
#include "common/TaskOptionIds.h"
#include "context/ContextFailure.h"
#include "context/ContextPassword.h"
#include "context/OperationFailures.h"
#include "context/RacNodeStatus.h"
#include "event/EvEvent.h"
#include "jobmgr/EvRstTask.h"
#include "orainfo/OraInfoBase.h"

namespace {

using namespace taskopt::restore;

const int c_instanceListFlags = 1;
// Compared with the loaded backup role only to choose the role name that is logged.
const int c_sysbackupRole = OraInfoBase::eConnectAsSysBackup;

// A stored form that does not decipher is no password to log in with.
const char* const c_nodeDecipherFailed = "Target instance %s password decrypt failed";
const char* const c_instanceDecipherFailed = "Target instance password decrypt failed";

using ctxfail::c_instanceProperty;
using ctxfail::c_restoreOption;

// A value the records do not hold is judged below; one whose query failed
// would set up the duplicate with something nobody chose.
const OperationFailures c_dup("OraBaseContext::LoadDupTargetProperties",
                              "TAVError OraBaseContext::LoadDupTargetProperties(unsigned long&)", c_instanceProperty);
const OperationFailures c_byDbName(
    "OraBaseContext::GetInstanceIdFromDBName",
    "TAVError OraBaseContext::GetInstanceIdFromDBName(unsigned long, unsigned long, std::string, unsigned long&)",
    c_instanceProperty);

// The default argument records the caller's line, not this one; the limit leaves one byte of the
// password buffer for the terminator.
TAVError TooLong(const std::string& whose, int line = __builtin_LINE())
{
    return c_dup.Failure(ORA_MAKE_STRING("Stored password of %s is longer than %d characters", whose.c_str(),
                                         static_cast<int>(ctxpwd::c_bufferSize - 1)),
                         line);
}

// The duplicate's target on a RAC client: the first node that serves.
TAVError RacTarget(EvEvent& event, long instanceId, bool wallet, const std::string& dupName,
                   DuplicateTargetProp_t& target)
{
    std::vector<OracleRacInstanceInfo> nodes;
    OracleRacInstance racInstance;
    if (racInstance.getRacInstanceList(instanceId, nodes) != 0) {
        ORA_DEBUG(event, c_dup.Tag(), "Unable to get RAC Instance List for instance Id = %ld", instanceId);
        return c_dup.Failure(ORA_MAKE_STRING("Unable to get node list for the RAC instance"));
    }
    // A null answer means no node qualified, which fails the load.
    const OracleRacInstanceInfo* chosen = FirstServingRacNode(nodes);
    if (!chosen)
        return c_dup.Failure(ORA_MAKE_STRING(" Not found valid RAC instance to do duplicate. Please make sure at least "
                                             "once instance is OPEN/MOUNTED mode and resume the job"));
    const OracleRacInstanceInfo& node = *chosen;
    ORA_DEBUG(event, c_dup.Tag(), "Using RAC instance %s as target forduplicate operation", node.m_instanceName);
    // The SID is always required; an empty user is accepted only with wallet authentication.
    if (node.m_instanceName.empty() || (!wallet && node.m_connectUser.empty()))
        return c_dup.Failure(ORA_MAKE_STRING("Target instance User AND/OR SID is empty"));

    // The target name is the duplicate name, while the SID below is the chosen node's instance
    // name.
    target.m_targetName = dupName;
    target.m_connectUser = node.m_connectUser;
    SecretText plain;
    // Unlike the single-instance path, the node password is deciphered whatever the user or wallet
    // setting, so an empty result fails here as well.
    const ctxpwd::Outcome outcome = ctxpwd::Decipher(node.m_connectPassword, ctxpwd::c_bufferSize, plain);
    if (outcome == ctxpwd::eTooLong)
        return TooLong("target " + node.m_instanceName);
    if (outcome == ctxpwd::eNotDeciphered)
        return c_dup.Failure(ORA_MAKE_STRING(c_nodeDecipherFailed, node.m_instanceName));
    if (outcome == ctxpwd::eDecipheredEmpty)
        return c_dup.Failure(ORA_MAKE_STRING(
            "Target instance Password decryption failed. Check target %s password is not empty", node.m_instanceName));
    target.m_connectPassword = std::move(plain);
    target.m_service = node.m_connectService;
    target.m_sid = node.m_instanceName;
    target.m_detailsGiven = true;
    return TAVError::Success();
}

}  // namespace

TAVError OraBaseContext::LoadDupTargetProperties(unsigned long& dstInstanceId)
{
    OracleInstance* instance = GetOracleInstance();
    // Starts from the context's own setting; the instance's answer replaces it, and without an
    // instance the current setting is written back unchanged.
    bool wallet = GetWalletAuthentication();
    if (instance) {
        if (TAVError e = c_dup.Read(instance->getWalletAuthentication(wallet), "getWalletAuthentication"); e.IsError())
            return e;
    }
    SetWalletAuthentication(wallet);
    if (wallet)
        ORA_DEBUG(Ev(), c_dup.Tag(), "Wallet authentication enabled on the target");

    std::string dupName;
    if (m_rstTask) {
        if (TAVError e = c_dup.Read(m_rstTask->getStringOption(c_optDuplicateName, dupName), c_restoreOption,
                                    "duplicate database name");
            e.IsError())
            return e;
    }
    // Without a restore task the name stays empty and the load fails here.
    if (dupName.empty())
        return c_dup.Failure(ORA_MAKE_STRING("Duplicate DB name is empty"));

    // Replaces any earlier target properties; m_detailsGiven is set now and may be cleared on the
    // not-found path below.
    m_dupTargetProp.reset(new DuplicateTargetProp_t());
    DuplicateTargetProp_t& target = *m_dupTargetProp;
    target.m_detailsGiven = true;

    // Starts from the caller's value, so without a restore task the incoming id is kept.
    uint64_t taskId = dstInstanceId;
    if (m_rstTask) {
        if (TAVError e = c_dup.Read(m_rstTask->getDestInstanceId(taskId), ctxfail::c_restoreTaskValue,
                                    "destination instance id");
            e.IsError())
            return e;
    }
    dstInstanceId = static_cast<unsigned long>(taskId);
    // Zero means no destination was chosen, so the duplicate name is looked up under the
    // destination client.
    if (dstInstanceId == 0) {
        int64_t found = 0;
        InstanceByName byName;
        const int byNameAnswer =
            byName.getInstanceId(static_cast<unsigned long long>(m_dstClientId), KY_APPTYPE_ORACLE, dupName, found);
        if (TAVError e = c_dup.Read(byNameAnswer, "instance", dupName.c_str()); e.IsError())
            return e;
        // An answer of 1 means the name matched; any other answer that Read let through falls back
        // to a database name lookup.
        if (byNameAnswer != 1) {
            unsigned long byDbName = 0;
            const TAVError byDbNameError = GetInstanceIdFromDBName(static_cast<unsigned long>(m_dstClientId),
                                                                   KY_APPTYPE_ORACLE, dupName, byDbName);
            // Reported failures are queries that failed; the others found no instance.
            if (byDbNameError.IsError() && byDbNameError.IsSetJPR())
                return TAVError(byDbNameError, false);
            // For an unreported failure the target keeps only the name, and the zero id then fails
            // the check below with the same-as-source message.
            if (byDbNameError.IsError()) {
                ORA_DEBUG(Ev(), c_dup.Tag(), "Unable to get instanceId with client=%ld appType=%d instanceName=%s",
                          m_dstClientId, static_cast<int>(KY_APPTYPE_ORACLE), dupName);
                target = DuplicateTargetProp_t();
                target.m_targetName = dupName;
                target.m_detailsGiven = false;
                byDbName = 0;
            }
            found = static_cast<int64_t>(byDbName);
        }
        dstInstanceId = static_cast<unsigned long>(found);
    }

    ORA_DEBUG(Ev(), c_dup.Tag(), "Got Duplicate InstanceId %ld for name %s", static_cast<long>(dstInstanceId), dupName);
    // Both a zero id and the source's own id end here with one message.
    if (dstInstanceId == 0 || static_cast<long>(dstInstanceId) == GetInstanceId())
        return c_dup.Failure(ORA_MAKE_STRING("Duplicate restore instance is same as source instance"));

    // Only logged here: the cross-instance rule reads the option for what the job does.
    int32_t dataMasking = 0;
    // The read's result is not checked; a failed read leaves 0 and nothing is logged.
    if (m_rstTask)
        m_rstTask->getIntOption(c_optDataMasking, dataMasking);
    if (dataMasking != 0)
        ORA_DEBUG(Ev(), c_dup.Tag(), "Duplicate with Data masking:set destination instance %ld name %s",
                  static_cast<long>(dstInstanceId), dupName);

    if (instance) {
        // Without an instance the role keeps its default and the SYSDBA label is logged.
        if (TAVError e = c_dup.Read(instance->getOracleBackupRole(target.m_backupRole), "getOracleBackupRole");
            e.IsError())
            return e;
    }

    bool racClient = false;
    // A failed RAC query returns before racClient is used; with no client the single-instance path
    // is taken.
    if (m_client && m_client->isRacClient(racClient) != 0)
        return c_dup.Unread(ctxfail::c_clientProperty, "isRacClient");
    if (m_client && racClient) {
        if (TAVError e = RacTarget(Ev(), GetInstanceId(), wallet, dupName, target); e.IsError())
            return e;
    } else {
        std::string sid, user;
        if (instance) {
            if (TAVError e = c_dup.Read(instance->getInstanceName(sid), "getInstanceName"); e.IsError())
                return e;
            if (TAVError e = c_dup.Read(instance->getConnectUser(user), "getConnectUser"); e.IsError())
                return e;
        }
        if (sid.empty())
            return c_dup.Failure(ORA_MAKE_STRING("Target instance SID is empty"));
        if (!wallet && user.empty())
            return c_dup.Failure(ORA_MAKE_STRING("Target instance User is empty"));
        SecretText password;
        // A password is read only for a named user other than the OS-authentication user;
        // otherwise it stays empty.
        if (!user.empty() && user != OracleProp_t::c_osAuthUser) {
            std::string stored;
            if (instance) {
                if (TAVError e = c_dup.Read(instance->getConnectPassword(stored), "getConnectPassword"); e.IsError())
                    return e;
            }
            // Without an instance the stored form stays empty and is handed to Decipher as it is.
            const ctxpwd::Outcome outcome = ctxpwd::Decipher(stored, ctxpwd::c_bufferSize, password);
            if (outcome == ctxpwd::eTooLong)
                return TooLong("the target instance");
            if (outcome == ctxpwd::eNotDeciphered)
                return c_dup.Failure(ORA_MAKE_STRING(c_instanceDecipherFailed));
            if (outcome == ctxpwd::eDecipheredEmpty)
                return c_dup.Failure(ORA_MAKE_STRING("Target instance Password decryption failed. Check your target "
                                                     "password is not empty"));
        }
        std::string service;
        if (instance) {
            if (TAVError e = c_dup.Read(instance->getConnectService(service), "getConnectService"); e.IsError())
                return e;
        }
        target.m_targetName = dupName;
        target.m_connectUser = user;
        target.m_connectPassword = std::move(password);
        target.m_service = service;
        target.m_sid = sid;
    }

    ORA_DEBUG(Ev(), c_dup.Tag(), "duplicate to :%s, target details provided", target.m_targetName);
    ORA_DEBUG(Ev(), c_dup.Tag(), " Target  SID = %s User = %s Password = *** service = %s Role = %s", target.m_sid,
              target.m_connectUser, target.m_service, target.m_backupRole == c_sysbackupRole ? "SYSBACKUP" : "SYSDBA");
    return TAVError::Success();
}

TAVError OraBaseContext::GetInstanceIdFromDBName(unsigned long clientId, unsigned long appType, std::string dbName,
                                                 unsigned long& instanceId)
{
    std::vector<int64_t> ids;
    std::vector<std::string> names;
    ClientApplicationList list;
    // A nonzero answer is a failed query, returned as a reported failure that
    // LoadDupTargetProperties passes on.
    if (list.getInstanceList(ids, names, GetFendralId(), clientId, static_cast<KYAppType>(appType), nullptr,
                             c_instanceListFlags) != 0) {
        ORA_DEBUG(Ev(), c_byDbName.Tag(),
                  "ClientApplicationList::getInstanceList(fendralId=%ld, clientId=%lu,appType=%lu", GetFendralId(),
                  clientId, appType);
        return c_byDbName.Failure(ORA_MAKE_STRING("Error communicating with Varnhub to get instance details"));
    }
    // Checks each instance in list order and returns the first whose database name matches
    // exactly; a failed name read ends the whole search.
    for (int64_t id : ids) {
        OracleInstance candidate(id);
        std::string name;
        if (TAVError e = c_byDbName.Read(candidate.getDatabaseName(name), "getDatabaseName"); e.IsError())
            return e;
        if (name == dbName) {
            instanceId = static_cast<unsigned long>(id);
            ORA_DEBUG(Ev(), c_byDbName.Tag(), "Found instance Id = %lu", instanceId);
            return TAVError::Success();
        }
    }
    // Unreported, so LoadDupTargetProperties treats this as "no instance" rather than a failed
    // query.
    return c_byDbName.Unreported(ORA_MAKE_STRING(
        " Not found any instance for %s dbname and appType %luunder client %lu", dbName, appType, clientId));
}
