/*
 * Fills the connection properties of an Oracle instance (home, SID, connect string, OS user, TNS
 * admin path) for the agent's context or for a caller. A RAC application takes them from the local
 * node's entry in the RAC node list and, while the context has no control client, names one. Any
 * other application reads them from the instance record. Both paths then read wallet
 * authentication and build the connect string. The results go to the optional out-strings and,
 * when asked, into the context's OracleProp_t; otherwise a usable TNS admin path is exported to
 * the environment.
 */
#include "agent/OraAgentBase20.h"

#include <memory>
#include <string>
#include <vector>

#include "agentshared/AgentWords.h"
#include "agentshared/OraConnectString.h"
#include "agentshared/OraInstanceProperties.h"
#include "agentshared/OraToolEnvironment.h"
#include "appmgr/ApplProperties.h"
#include "appmgr/KYAppType.h"
#include "appmgr/KYClient.h"
#include "appmgr/OracleInstance.h"
#include "appmgr/OracleRacInstance.h"
#include "appmgr/OracleRacInstanceInfo.h"
#include "common/OracleProp_t.h"
#include "common/RawEventArguments.h"
#include "common/ShownFormat.h"
#include "event/EvEvent.h"
#include "util/KyEnvironment.h"

namespace {

using agentword::c_tnsAdminVariable;

const char* const c_tag = "OraAgentBase::InitParameters";

typedef OraBaseContext C;

}  // namespace

// Fills the context from the instance id the context already holds, and asks for no out-strings.
int OraAgentBase20::InitParameters()
{
    return InitParameters(true, static_cast<uint32_t>(m_context->GetInstanceId()), nullptr, nullptr);
}

int OraAgentBase20::InitParameters(bool intoContext, uint32_t instanceId, std::string* oracleHome,
                                   std::string* connectString)
{
    OraBaseContext& ctx = *m_context;
    // A new object is made on each call. The reader pointer below is taken before any release, so
    // it stays valid whether the context or this unique_ptr ends up owning the object.
    std::unique_ptr<OracleInstance> instance(new OracleInstance(instanceId));
    // The property block must exist before anything is read; a failed allocation ends the call
    // with -1.
    if (!ctx.GetOracleProp() && !ctx.AllocateOracleProp())
        return -1;
    // The context keeps the first instance object it is given; a later one
    // serves this call alone.
    OracleInstance* reader = instance.get();
    if (!ctx.GetOracleInstance())
        ctx.SetInstance(instance.release());

    OraInstanceProperties p;
    if (ctx.GetAppType() == KY_APPTYPE_ORACLE_RAC) {
        uint64_t localId = 0;
        const bool found = OraInstanceProperties::LocalClientId(localId);
        // The client id is stored before the lookup's result is checked.
        if (intoContext)
            ctx.SetClientId(static_cast<unsigned int>(localId));
        if (!found) {
            ORA_DEBUG(Ev(), c_tag, "Failed to look up the local client");
            return -1;
        }
        std::vector<OracleRacInstanceInfo> nodes;
        if (OracleRacInstance().getRacInstanceList(instanceId, nodes) != 0) {
            ORA_DEBUG(Ev(), c_tag, "Error: OracleRacInstance::getRacInstanceList failed for trelvan instanceId=%ld",
                      ctx.GetInstanceId());
            return -1;
        }
        ORA_DEBUG(Ev(), c_tag, "Retrieving RAC instance info for client id = %d", static_cast<int>(ctx.GetClientId()));
        // The loop stops at the local node, so the control client name can only come from a node
        // listed up to and including the local one.
        for (const OracleRacInstanceInfo& node : nodes) {
            if (ctx.GetCtrlClientName().empty()) {
                KYClient nodeClient(node.m_clientId);
                std::string mangled;
                // A node whose client the server does not know is passed over;
                // a known client whose host name cannot be read would hand the
                // control agent to the next node instead.
                if (nodeClient.lookup() == 0) {
                    // Here a failed host-name query ends the whole call with -1.
                    if (nodeClient.getNetworkHostnameMangled(mangled) != 0) {
                        ORA_DEBUG(Ev(), c_tag, "Query of the host name of RAC node client %llu failed",
                                  static_cast<unsigned long long>(node.m_clientId));
                        return -1;
                    }
                    ctx.SetCtrlClientName(mangled);
                    ORA_DEBUG(Ev(), c_tag, "Set ControlClientName = %s ", mangled);
                }
            }
            // Only the local node's entry supplies the properties; if no node matches, p takes no
            // node's values.
            if (OraInstanceProperties::IsLocalNode(node, localId)) {
                p.TakeNode(node, true);
                break;
            }
        }
    } else {
        ORA_DEBUG(Ev(), c_tag, "Reading instance properties for instance %ld ", ctx.GetInstanceId());
        if (!p.ReadInstance(*reader, true, Ev(), c_tag))
            return -1;
        int role = 0;
        const int roleAnswer = reader->getOracleBackupRole(role);
        // A role the record does not carry keeps the default; one that could
        // not be read must not, as the default connects with more rights.
        if (PropertyQueryFailed(roleAnswer)) {
            ORA_DEBUG(Ev(), c_tag, "Query of the oracle backup role failed");
            return -1;
        }
        if (roleAnswer == c_propertyRead) {
            ORA_DEBUG(Ev(), c_tag, "backup user role %d", role);
            ctx.SetBackupUserRole(role);
        }
    }
    // Read on both paths through the same instance object that the context holds or this call
    // made.
    if (reader->getWalletAuthentication(p.wallet) != 0) {
        ORA_DEBUG(Ev(), c_tag, "Failed to get WalletAuthentication");
        return -1;
    }
    // Adapts OraConnectString::Decipher to the callback type that BuildConnect takes.
    const OraInstanceProperties::Decipher decipher = [](const std::string& stored, SecretText& plain) {
        return OraConnectString::Decipher(stored, plain);
    };
    if (!p.BuildConnect(decipher, Ev(), c_tag))
        return -1;

    if (oracleHome)
        *oracleHome = p.home;
    if (connectString) {
        // The caller's string is the caller's to wipe; what it held before goes first.
        WipeSecretString(*connectString);
        connectString->reserve(p.connect.size());
        connectString->append(p.connect.data(), p.connect.size());
    }
    if (intoContext) {
        OracleProp_t& prop = *ctx.GetOracleProp();
        prop.m_oracleHome = p.home;
        prop.m_sid = p.sid;
        prop.m_connectUser = p.connect;
        prop.m_oraOSUser = p.osUser;
        // Storing into the context also clears the version-query bit of the job mode.
        ctx.SetJobMode(ctx.GetJobMode() & ~static_cast<unsigned long long>(C::eJmVersionQuery));
        // An empty TNS admin path leaves any value set earlier in place.
        if (!p.tnsAdmin.empty())
            prop.m_tnsAdmin = p.tnsAdmin;
    } else if (!p.tnsAdmin.empty() && OraToolEnvironment::TnsAdminSettable(Ev(), c_tag, p.tnsAdmin)) {
        ORA_DEBUG(Ev(), c_tag, "Setting TNS_ADMIN=\"%s\" environment", p.tnsAdmin);
        SETENVIRONMENTVARIABLE(c_tnsAdminVariable, p.tnsAdmin.c_str());
    }
    return 0;
}
