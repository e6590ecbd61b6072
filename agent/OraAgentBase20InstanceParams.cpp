#include "agent/OraAgentBase20.h"

#include <memory>
#include <string>
#include <vector>

#include "agent/OraConnectString.h"
#include "appmgr/KYClient.h"
#include "appmgr/OracleInstance.h"
#include "appmgr/OracleRacInstance.h"
#include "common/OracleProp_t.h"
#include "common/OracleRacInstanceInfo.h"
#include "event/EvEvent.h"
#include "info/KYPI_Focus.h"
#include "util/KyEnvironment.h"

namespace {

const char* const c_tag = "OraAgentBase::InitParameters";
const char* const c_tnsAdmin = "TNS_ADMIN";
const KYAppType c_appTypeRac = 80;

typedef OraBaseContext C;

// What the instance's properties give; the enciphered and plain passwords are
// wiped when it goes.
struct Properties {
    std::string osUser;
    std::string sid;
    std::string home;
    std::string connect;  // the connect user, then the whole connect string
    std::string storedPassword;
    std::string service;
    std::string tnsAdmin;
    bool wallet = false;

    ~Properties()
    {
        OraConnectString::Wipe(storedPassword);
        OraConnectString::Wipe(connect);
    }
};

}  // namespace

int OraAgentBase20::InitParameters()
{
    return InitParameters(true, static_cast<uint32_t>(m_context->GetInstanceId()), nullptr, nullptr);
}

int OraAgentBase20::InitParameters(bool intoContext, uint32_t instanceId, std::string* oracleHome,
                                   std::string* connectString)
{
    OraBaseContext& ctx = *m_context;
    std::unique_ptr<OracleInstance> instance(new OracleInstance(instanceId));
    if (!ctx.GetOracleProp() && !ctx.AllocateOracleProp())
        return -1;
    // The context keeps the first instance object it is given; a later one
    // serves this call alone.
    OracleInstance* reader = instance.get();
    if (!ctx.GetOracleInstance())
        ctx.SetInstance(instance.release());

    Properties p;
    if (ctx.GetAppType() == c_appTypeRac) {
        KYClient local(KYPI_Focus::getFocusClientName(true), false, 0);
        uint64_t localId = 0;
        // Client id 0 would take the first node's SID and credentials: a
        // client that cannot be found is a failure.
        if (local.lookup() != 0 || local.getClientId(localId) != 0) {
            Ev().Debug(c_tag, "Failed to look up the local client");
            return -1;
        }
        if (intoContext)
            ctx.SetClientId(static_cast<unsigned int>(localId));
        std::vector<OracleRacInstanceInfo> nodes;
        if (OracleRacInstance().getRacInstanceList(instanceId, nodes) != 0) {
            Ev().Debug(c_tag, "Error: OracleRacInstance::getRacInstanceList failed for trelvan instanceId=%ld",
                       ctx.GetInstanceId());
            return -1;
        }
        Ev().Debug(c_tag, "Retrieving RAC instance info for client id = %d", static_cast<int>(ctx.GetClientId()));
        for (const OracleRacInstanceInfo& node : nodes) {
            if (ctx.GetCtrlClientName().empty()) {
                KYClient nodeClient(node.m_clientId);
                std::string mangled;
                if (nodeClient.lookup() == 0) {
                    nodeClient.getNetworkHostnameMangled(mangled);
                    ctx.SetCtrlClientName(mangled);
                    Ev().Debug(c_tag, "Set ControlClientName = %s ", mangled.c_str());
                }
            }
            if (localId == 0 || localId == node.m_clientId) {
                p.home = node.m_oracleHome;
                p.sid = node.m_instanceName;
                p.storedPassword = node.m_connectPassword;
                p.connect = node.m_connectUser;
                p.service = node.m_connectService;
                p.osUser = node.m_oraOSUser;
                p.tnsAdmin = node.m_tnsAdmin;
                break;
            }
        }
    } else {
        Ev().Debug(c_tag, "Reading instance properties for instance %ld ", ctx.GetInstanceId());
        if (reader->getOracleUser(p.osUser) != 0) {
            Ev().Debug(c_tag, "Failed to get oracle User");
            return -1;
        }
        if (reader->getOracleSid(p.sid) != 0 || p.sid.empty()) {
            Ev().Debug(c_tag, "Failed to get oracle SID");
            if (reader->getInstanceName(p.sid) != 0 || p.sid.empty()) {
                Ev().Debug(c_tag, "Failed to get oracle Instance name");
                return -1;
            }
        }
        if (reader->getOracleHome(p.home) != 0) {
            Ev().Debug(c_tag, "Failed to get oracle Home");
            return -1;
        }
        if (reader->getConnectUser(p.connect) != 0) {
            Ev().Debug(c_tag, "Failed to get oracle connect string (user) ");
            return -1;
        }
        if (reader->getConnectPassword(p.storedPassword) != 0) {
            Ev().Debug(c_tag, "Failed to get oracle connect string (password) ");
            return -1;
        }
        if (reader->getConnectService(p.service) != 0) {
            Ev().Debug(c_tag, "Failed to get connect string (service name)");
            return -1;
        }
        if (reader->getTnsAdmin(p.tnsAdmin) != 0) {
            Ev().Debug(c_tag, "Failed to get TNS_ADMIN ");
            return -1;
        }
        int role = 0;
        if (reader->getOracleBackupRole(role) == 0) {
            Ev().Debug(c_tag, "backup user role %d", role);
            ctx.SetBackupUserRole(role);
        }
    }
    if (reader->getWalletAuthentication(p.wallet) != 0) {
        Ev().Debug(c_tag, "Failed to get WalletAuthentication");
        return -1;
    }
    std::string password;
    if (!p.storedPassword.empty() && !OraConnectString::Decipher(p.storedPassword, password)) {
        Ev().Debug(c_tag, "Failed to decrypt password for connect string");
        return -1;
    }
    bool emptyPassword = false;
    std::string connect = OraConnectString::Build(p.connect, password, p.service, p.wallet, emptyPassword);
    OraConnectString::Wipe(password);
    if (emptyPassword)
        Ev().Debug(c_tag, "Decrypted password is empty. Using / for sqlplus connect");
    OraConnectString::Wipe(p.connect);
    p.connect.swap(connect);

    if (oracleHome)
        *oracleHome = p.home;
    if (connectString)
        *connectString = p.connect;
    if (intoContext) {
        OracleProp_t& prop = *ctx.GetOracleProp();
        prop.m_oracleHome = p.home;
        prop.m_sid = p.sid;
        OraConnectString::Wipe(prop.m_connectUser);
        prop.m_connectUser = p.connect;
        prop.m_oraOSUser = p.osUser;
        ctx.SetJobMode(ctx.GetJobMode() & ~static_cast<unsigned long long>(C::eJmVersionQuery));
        if (!p.tnsAdmin.empty())
            prop.m_tnsAdmin = p.tnsAdmin;
    } else if (!p.tnsAdmin.empty()) {
        Ev().Debug(c_tag, "Setting TNS_ADMIN=\"%s\" environment", p.tnsAdmin.c_str());
        SETENVIRONMENTVARIABLE(c_tnsAdmin, p.tnsAdmin.c_str());
    }
    return 0;
}
