/*
 * Fills the agent's Oracle home, SID, connect string and OS user from the instance's stored
 * properties. For RAC it looks up the local client id, lists the instance's RAC nodes, and takes
 * the first node that IsLocalNode matches. Otherwise it reads the single instance's properties.
 * The connect string is then built with stored passwords deciphered through DecryptThePassword,
 * and each field is set only if the agent does not already hold it.
 */
#include "legacy/OraAgentBase.h"

#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "agentshared/OraConnectString.h"
#include "agentshared/OraInstanceProperties.h"
#include "appmgr/KYAppType.h"
#include "appmgr/OracleInstance.h"
#include "appmgr/OracleRacInstance.h"
#include "appmgr/OracleRacInstanceInfo.h"
#include "common/RawEventArguments.h"
#include "common/ShownFormat.h"
#include "event/EvEvent.h"

namespace {

const char* const c_tag = "OraAgentBase::InitParameters";

// A field the agent already holds keeps its value.
void FillUnset(char*& field, const std::string& value)
{
    if (field)
        return;
    // The copy is made by OwnedTexts, so the agent holds its own text.
    field = OwnedTexts::Copy(value);
}

}  // namespace

int OraAgentBase::InitParameters()
{
    OraInstanceProperties p;
    if (m_initArgs.appType == KY_APPTYPE_ORACLE_RAC) {
        uint64_t localId = 0;
        const bool found = OraInstanceProperties::LocalClientId(localId);
        // clientId is written before the check, so it holds the looked-up value even when the
        // lookup fails.
        m_initArgs.clientId = static_cast<uint32_t>(localId);
        if (!found) {
            ORA_DEBUG(Ev(), c_tag, "Failed to look up the local client");
            return -1;
        }
        std::vector<OracleRacInstanceInfo> nodes;
        if (OracleRacInstance().getRacInstanceList(m_initArgs.instanceId, nodes) != 0) {
            ORA_DEBUG(Ev(), c_tag, "Error: OracleRacInstance::getRacInstanceList failed for trelvan instanceId=%d",
                      static_cast<int>(m_initArgs.instanceId));
            return -1;
        }
        ORA_DEBUG(Ev(), c_tag, " Retrieving RAC instance info for client id = %d",
                  static_cast<int>(m_initArgs.clientId));
        // The loop stops at the first matching node; with no match, p stays as constructed and
        // goes to BuildConnect that way.
        for (const OracleRacInstanceInfo& node : nodes) {
            if (OraInstanceProperties::IsLocalNode(node, localId)) {
                p.TakeNode(node, false);
                break;
            }
        }
    } else {
        ORA_DEBUG(Ev(), c_tag, "Reading instance properties for instance %d ", static_cast<int>(m_initArgs.instanceId));
        const std::unique_ptr<OracleInstance> instance(new OracleInstance(m_initArgs.instanceId));
        // The older agent connects without a service and reads no wallet setting.
        if (!p.ReadInstance(*instance, false, Ev(), c_tag))
            return -1;
    }
    // Stored passwords are deciphered by running DecryptThePassword over a buffer in place.
    const OraInstanceProperties::Decipher decipher = [this](const std::string& stored, SecretText& plain) {
        return OraConnectString::Decipher(stored, plain,
                                          [this](char* buffer) { return DecryptThePassword(buffer, nullptr); });
    };
    if (!p.BuildConnect(decipher, Ev(), c_tag))
        return -1;

    FillUnset(m_oraHome, p.home);
    FillUnset(m_oraSID, p.sid);
    FillUnset(m_oraConnect, p.connect.str());
    FillUnset(m_oraUser, p.osUser);
    // Cleared only on success; every failure above returns first.
    m_initArgs.version = false;
    return 0;
}
