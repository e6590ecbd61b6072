/*
 * Fills the connection properties for the RAC node that runs on this host, and reads how the
 * database is stored. SetLocalNodeOracleProp reads the wallet flag, backup role and version from
 * the destination instance on a restore, or from the job's own instance otherwise. It then finds
 * the node in m_racInstances whose client id matches the local client and copies that node's home,
 * user, service, deciphered password, SID and OS user into m_oraProp. Once a node matches, it
 * calls SendConnectStringChangeEvent, which may raise a major event for OS-authenticated
 * multi-node backups. InitializeOneNodeRAC reads a registry switch and the storage-type bits for
 * RAC One Node and policy-managed databases. m_racInstances must be filled before
 * SetLocalNodeOracleProp runs.
 */
#include "contexts/RacContext.h"

#include <new>
#include <string>

#include "appmgr/KYAppType.h"
#include "appmgr/KYClient.h"
#include "appmgr/OracleInstance.h"
#include "common/LogWriter.h"
#include "common/MakeString.h"
#include "common/OracleProp_t.h"
#include "common/RawEventArguments.h"
#include "common/SecretText.h"
#include "common/ShownFormat.h"
#include "context/ContextFailure.h"
#include "context/ContextPassword.h"
#include "context/OperationFailures.h"
#include "event/EvEvent.h"
#include "info/KYPI_Focus.h"
#include "registry/Registry.h"

namespace {

const char* const c_unit = "RacContextLocalNode";
const char* const c_scanConnectKey = "sRACUSESCANCONNECT";
// Bit masks tested against the storage type read from an instance; InitializeOneNodeRAC and
// SendConnectStringChangeEvent show what each one switches.
const uint64_t c_storageRacOneNode = 0x100;
const uint64_t c_storagePolicyManaged = 0x200;
const uint64_t c_storageNoConnectEvent = 0x400;
using ctxfail::c_instanceProperty;

}  // namespace

// Fails when the node list is empty, an instance setting cannot be read, no node matches the local
// client outside discovery, or the matched node has no service or a password that cannot be
// deciphered.
TAVError RacContext::SetLocalNodeOracleProp()
{
    const OperationFailures op("RacContext::SetLocalNodeOracleProp", "TAVError RacContext::SetLocalNodeOracleProp()",
                               c_instanceProperty, c_unit);
    const unsigned long long mode = GetJobMode();

    // Checked before m_oraProp is allocated: with no nodes, no node could match the local client
    // below.
    if (m_racInstances.empty())
        return op.Failure(ORA_MAKE_STRING("Empty RAC node list found"));
    AllocateOracleProp();
    OracleProp_t& prop = *m_oraProp;

    // Settings the record does not hold keep their presets; a query that
    // failed would connect in another role or with another version's rules.
    bool wallet = false;
    int role = 0;
    OracleInstance* settings = nullptr;
    // On a restore the settings come from the destination instance, which is created on first use
    // from m_dstInstanceId; nothrow new gives null when allocation fails, hence the second check.
    if (mode & eJmRestore) {
        if (!m_dstInstance)
            m_dstInstance.reset(new (std::nothrow) OracleInstance(m_dstInstanceId));
        if (!m_dstInstance)
            return op.Failure(ORA_MAKE_STRING("Error allocating memory:Oracle Instance object returned NULL"));
        settings = m_dstInstance.get();
    } else {
        settings = GetOracleInstance();
    }
    if (settings) {
        if (TAVError e = op.Read(settings->getWalletAuthentication(wallet), "getWalletAuthentication"); e.IsError())
            return e;
        if (TAVError e = op.Read(settings->getOracleBackupRole(role), "getOracleBackupRole"); e.IsError())
            return e;
        if (TAVError e = op.Read(settings->getOracleVersion(prop.m_oraVersion), "getOracleVersion"); e.IsError())
            return e;
        // The database name is read only outside a restore; on a restore m_dbName keeps whatever
        // it already held.
        if (!(mode & eJmRestore)) {
            if (TAVError e = op.Read(settings->getDatabaseName(prop.m_dbName), "getDatabaseName"); e.IsError())
                return e;
        }
    }
    // Applied even when no instance was found, so wallet stays off and the role stays 0 in that
    // case.
    SetWalletAuthentication(wallet);
    if (wallet)
        ORA_DEBUG(Ev(), op.Tag(), "Wallet authentication enabled ");
    SetBackupUserRole(role);

    // Without the local client's id no node would be this host's. The lookup
    // answers alike for a client the server does not know, which a discovery
    // on a host outside the node list meets: it goes on as before.
    uint64_t localClientId = 0;
    const std::string localName = KYPI_Focus::getFocusClientName(true);
    KYClient local(localName, false, 0);
    // During discovery a failed lookup is passed over; localClientId then stays 0 and the loop
    // below matches only a node whose stored client id is 0.
    if ((local.lookup() != 0 || local.getClientId(localClientId) != 0) && !(mode & eJmDiscover))
        return op.Unread("client", localName.c_str());

    // The first node whose client id equals localClientId is used and the method returns; later
    // nodes with the same id are not examined.
    for (KyOracleRacInstance& node : m_racInstances) {
        const OracleRacInstanceInfo info = node.GetOracleInstanceInfo(false);
        if (info.m_clientId != localClientId)
            continue;
        SetRacClientId(info.m_clientId);
        prop.m_oracleHome = info.m_oracleHome;
        prop.m_connectUser = info.m_connectUser;
        // Both are reset to the default first, so with OS authentication neither keeps a value
        // from an earlier call.
        prop.m_connectPassword = KY_DEFAULT_STR_PROP_VALUE;
        prop.m_connectService = KY_DEFAULT_STR_PROP_VALUE;
        if (prop.m_connectUser == OracleProp_t::c_osAuthUser) {
            ORA_DEBUG(Ev(), op.Tag(), "Ignoring connect password and service name inputs, as username=/");
        } else {
            prop.m_connectService = info.m_connectService;
            if (prop.m_connectService.empty())
                return op.Failure(ORA_MAKE_STRING("Oracle TNS service name is empty"));
            // A non-empty stored password is deciphered, and one that deciphers to empty leaves
            // the default in place; an empty stored password is accepted only with wallet
            // authentication.
            if (!info.m_connectPassword.empty()) {
                SecretText password;
                const ctxpwd::Outcome outcome =
                    ctxpwd::Decipher(info.m_connectPassword, ctxpwd::c_bufferSize, password);
                // A stored form too long for the buffer would decipher cut.
                if (outcome == ctxpwd::eNotDeciphered || outcome == ctxpwd::eTooLong)
                    return op.Failure(ORA_MAKE_STRING("Oracle password decrypt failed"));
                if (!password.empty())
                    prop.m_connectPassword = std::move(password);
            } else if (!wallet) {
                return op.Failure(ORA_MAKE_STRING("sqlplus connect password is empty"));
            }
        }
        prop.m_sid = info.m_instanceName;
        prop.m_oraOSUser = info.m_oraOSUser;
        prop.m_tnsAdmin = info.m_tnsAdmin;
        // Fills the install instance name only when none was set before.
        if (GetInstallInstanceName().empty())
            SetInstallInstanceName(KYPI_Focus::getFocus());
        ORA_DEBUG(Ev(), op.Tag(), "Loaded local node properties");
        // A false return here means only that the storage type could not be read, and it is
        // reported as an unread property.
        if (!SendConnectStringChangeEvent())
            return op.Unread("getStorageType");
        return TAVError::Success();
    }

    // Discovery on a host outside the node list succeeds, and m_oraProp then holds only the
    // instance settings read above.
    if (mode & eJmDiscover) {
        ORA_DEBUG(Ev(), op.Tag(), "Discover running on non selected node");
        return TAVError::Success();
    }
    return op.Failure(
        ORA_MAKE_STRING("Client name mismatch. Could not identify if the current client is part of RAC nodes"));
}

// Returns false only when the own instance's storage-type query failed. The event is sent when all
// of these hold: the user is the OS-authentication user, the database is not RAC One Node, the
// storage lacks the 0x400 bit, the job is a backup but not a snapshot, and there are at least two
// nodes. For example, a three-node OS-authenticated backup with storage 0 sends it with the
// database name.
bool RacContext::SendConnectStringChangeEvent()
{
    const unsigned long long mode = GetJobMode();
    uint64_t storage = 0;
    // An unread storage type could send the warning for a database it does not concern.
    if (OracleInstance* own = GetOracleInstance())
        if (PropertyQueryFailed(own->getStorageType(storage)))
            return false;
    // Operating-system authentication reaches only the local node's instance.
    if (m_oraProp && m_oraProp->m_connectUser == OracleProp_t::c_osAuthUser && !m_racOneNode &&
        !(storage & c_storageNoConnectEvent) && (mode & eJmBackup) && !(mode & eJmSnapshot) &&
        m_racInstances.size() > 1) {
        ORA_EVENT_ARGS(Ev(), m_oraProp->m_dbName);
        Ev().MajorEvent(c_eventConnectStringChange, 0, 0);
    }
    return true;
}

// Fails on any non-zero storage-type answer, but *unread is set only when PropertyQueryFailed says
// the query itself failed; LoadInstance stops the job only in that case.
TAVError RacContext::InitializeOneNodeRAC(bool* unread)
{
    const OperationFailures op("RacContext::InitializeOneNodeRAC", "TAVError RacContext::InitializeOneNodeRAC()",
                               nullptr, c_unit);
    const unsigned long long mode = GetJobMode();

    char value[1024] = {0};
    // A value starting with N or n turns m_validateDBProps on; any other value, or a missing key,
    // leaves it as it was.
    if (GetRegistryItemValue(c_scanConnectKey, value, sizeof value, nullptr, true, nullptr) == 0) {
        ORA_DEBUG(Ev(), op.Tag(), " %s is set to %s", c_scanConnectKey, value);
        if (value[0] == 'N' || value[0] == 'n')
            m_validateDBProps = true;
    }

    uint64_t storage = 0;
    OracleInstance* source = (mode & eJmRestore) ? m_dstInstance.get() : GetOracleInstance();
    // Without an instance the answer is c_propertyNotSet, which takes the failure path below.
    const int answer = source ? source->getStorageType(storage) : c_propertyNotSet;
    if (unread)
        *unread = PropertyQueryFailed(answer);
    if (answer != 0) {
        ORA_ERROR(Ev(), op.Tag(), "failed to fetch the storage type from Instance property");
        return op.Failure(ORA_MAKE_STRING("Error loading RAC instance properties"));
    }
    // The One Node bit is tested first, so with both bits set (0x300) only m_racOneNode is set;
    // either bit turns m_validateDBProps off, overriding the registry switch.
    if (storage & c_storageRacOneNode) {
        m_racOneNode = true;
        m_validateDBProps = false;
        ORA_DEBUG(Ev(), op.Tag(), "RacOneNode = true");
        // In the data restore phase a RAC One Node database switches to the instance object types.
        if (mode & eJmDataRestorePhase)
            m_oraObjNameList = c_instanceObjectTypes;
    } else if (storage & c_storagePolicyManaged) {
        m_policyManagedRAC = true;
        m_validateDBProps = false;
        ORA_DEBUG(Ev(), op.Tag(), "m_policyManagedRAC = true");
    }
    ORA_LOG(0, op.Signature(), " ValidateDBProps = [%s]", m_validateDBProps ? "TRUE" : "FALSE");
    return TAVError::Success();
}
