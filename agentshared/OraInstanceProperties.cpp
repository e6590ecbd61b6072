/*
 * Gathers one instance's connection properties — OS user, SID, home, connect user, stored
 * password, and optionally service and TNS_ADMIN. They come either from an OracleInstance record
 * (ReadInstance) or from a RAC node (TakeNode). BuildConnect then turns the user held in
 * `connect`, the deciphered password and the service into the connect text, and replaces `connect`
 * with it. So one of the readers must run before BuildConnect. The stored password is wiped when
 * the object is destroyed.
 */
#include "agentshared/OraInstanceProperties.h"

#include "agentshared/OraConnectString.h"
#include "appmgr/ApplProperties.h"
#include "appmgr/KYClient.h"
#include "appmgr/OracleInstance.h"
#include "appmgr/OracleRacInstanceInfo.h"
#include "common/RawEventArguments.h"
#include "common/ShownFormat.h"
#include "event/EvEvent.h"
#include "info/KYPI_Focus.h"

OraInstanceProperties::~OraInstanceProperties() { WipeSecretString(storedPassword); }

// True only when both the lookup and the id query succeed. An id the query could not give is set
// to 0.
bool OraInstanceProperties::LocalClientId(uint64_t& id)
{
    KYClient local(KYPI_Focus::getFocusClientName(true), false, 0);
    id = 0;
    // The id is asked whatever the lookup answered: the caller records it
    // either way and fails only afterwards.
    const bool found = local.lookup() == 0;
    const bool known = local.getClientId(id) == 0;
    if (!known)
        id = 0;
    return found && known;
}

// A local id of 0 makes every node count as local.
bool OraInstanceProperties::IsLocalNode(const OracleRacInstanceInfo& node, uint64_t localId)
{
    return localId == 0 || localId == node.m_clientId;
}

bool OraInstanceProperties::ReadInstance(const OracleInstance& instance, bool withService, EvEvent& event,
                                         const char* tag)
{
    if (instance.getOracleUser(osUser) != 0) {
        ORA_DEBUG(event, tag, "Failed to get oracle User");
        return false;
    }
    const int sidAnswer = instance.getOracleSid(sid);
    // Only a SID the record does not carry gives way to the instance name: a
    // query that failed says nothing about the SID, and another name would
    // reach another database.
    if (PropertyQueryFailed(sidAnswer)) {
        ORA_DEBUG(event, tag, "Query of the oracle SID failed");
        return false;
    }
    // A SID read as empty falls back to the instance name, and an empty instance name fails too.
    if (sidAnswer != c_propertyRead || sid.empty()) {
        ORA_DEBUG(event, tag, "Failed to get oracle SID");
        if (instance.getInstanceName(sid) != 0 || sid.empty()) {
            ORA_DEBUG(event, tag, "Failed to get oracle Instance name");
            return false;
        }
    }
    if (instance.getOracleHome(home) != 0) {
        ORA_DEBUG(event, tag, "Failed to get oracle Home");
        return false;
    }
    std::string user;
    if (instance.getConnectUser(user) != 0) {
        ORA_DEBUG(event, tag, "Failed to get oracle connect string (user) ");
        return false;
    }
    connect = user;
    if (instance.getConnectPassword(storedPassword) != 0) {
        ORA_DEBUG(event, tag, "Failed to get oracle connect string (password) ");
        return false;
    }
    // Without the service, `service` and `tnsAdmin` keep whatever they already held.
    if (!withService)
        return true;
    if (instance.getConnectService(service) != 0) {
        ORA_DEBUG(event, tag, "Failed to get connect string (service name)");
        return false;
    }
    if (instance.getTnsAdmin(tnsAdmin) != 0) {
        ORA_DEBUG(event, tag, "Failed to get TNS_ADMIN ");
        return false;
    }
    return true;
}

// Every field is overwritten from the node, except that `tnsAdmin` is left as it was unless
// withTnsAdmin is set. `connect` again holds the bare user, ready for BuildConnect.
void OraInstanceProperties::TakeNode(const OracleRacInstanceInfo& node, bool withTnsAdmin)
{
    home = node.m_oracleHome;
    sid = node.m_instanceName;
    storedPassword = node.m_connectPassword;
    connect = node.m_connectUser;
    service = node.m_connectService;
    osUser = node.m_oraOSUser;
    if (withTnsAdmin)
        tnsAdmin = node.m_tnsAdmin;
}

// An empty stored password skips `decipher` and builds with an empty password, which without a
// wallet gives "/". The deciphered password exists only in the local SecretText. `connect` is
// replaced only on success, so a failed decipher leaves the bare user in it.
bool OraInstanceProperties::BuildConnect(const Decipher& decipher, EvEvent& event, const char* tag)
{
    SecretText password;
    if (!storedPassword.empty() && !decipher(storedPassword, password)) {
        ORA_DEBUG(event, tag, "Failed to decrypt password for connect string");
        return false;
    }
    bool emptyPassword = false;
    SecretText built = OraConnectString::Build(connect.View(), password.View(), service, wallet, emptyPassword);
    if (emptyPassword)
        ORA_DEBUG(event, tag, "Decrypted password is empty. Using / for sqlplus connect");
    connect = std::move(built);
    return true;
}
