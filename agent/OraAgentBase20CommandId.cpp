#include "agent/OraAgentBase20.h"

#include <cstdlib>
#include <cstring>

#include "agentshared/AgentWords.h"
#include "agentshared/CommandIdText.h"
#include "agentshared/CommandLineInputs.h"
#include "agentshared/OraConnectString.h"
#include "agentshared/OraEnvLists.h"
#include "appmgr/ApplProperties.h"
#include "appmgr/ApplicationId.h"
#include "appmgr/KYClient.h"
#include "appmgr/MySqlInstance.h"
#include "appmgr/OracleInstance.h"
#include "common/SecretText.h"
#include "common/ShownFormat.h"
#include "common/ShownText.h"
#include "context/ContextLog.h"
#include "event/EvEvent.h"
#include "info/HostNames.h"
#include "info/KYPI_Focus.h"
#include "oracle/OraHelpers.h"
#include "orainfo/ClOraInfo.h"
#include "registry/Registry.h"
#include "util/KyEnvironment.h"

namespace {

using agentword::c_hostWord;
using agentword::c_mainHostWord;
using agentword::c_oracleHomeVariable;
using agentword::c_oracleSidVariable;
using agentword::c_oraSidVariable;
using agentword::c_osAuthConnect;
using agentword::c_racDbNameVariable;
using agentword::c_sapDataSuffix;
using agentword::c_sapLogSuffix;
using agentword::c_skipSingleJobIdValue;
using agentword::c_tnsAdminVariable;

const char* const c_tag = "::GetCommandId";
const char* const c_mySqlTag = "::isMySqlAuthRequired";
const char* const c_signature = "int OraAgentBase20::GetCommandId(const char*)";

const char* const c_commandIdVariable = "KY_COMMAND_ID";
const char* const c_logSuffix = "_log";
const char* const c_dataSuffix = "_data";
const char* const c_defaultUnixUser = "root";

const char* const c_queryWithHost =
    "SELECT 'U,' || PROCESS ||',' || MACHINE FROM V$PROCESS p, V$SESSION s WHERE p.ADDR = s.PADDR AND SPID = %d";
const char* const c_queryProcess =
    "SELECT 'U,' || PROCESS FROM V$PROCESS p, V$SESSION s WHERE p.ADDR = s.PADDR AND SPID = %d";

const size_t c_valueSize = agentword::c_valueBufferSize;
const size_t c_hostValueSize = 1024;
const int c_roleSysBackup = OraInfoBase::eConnectAsSysBackup;

typedef OraBaseContext C;

std::string Upper(std::string text)
{
    KyOracleToUpperCase(text);
    return text;
}

}  // namespace

int OraAgentBase20::GetCommandId(const char* name)
{
    if (!m_commandId)
        m_commandId = new char[c_commandIdSize];
    std::memset(m_commandId, 0, c_commandIdSize);
    if (!m_context) {
        ORA_ERROR(Ev(), c_tag, "no context");
        return -1;
    }
    C& ctx = *m_context;
    ctx.AddJobMode(C::eJmCommandLine);
    const unsigned long long mode = ctx.GetJobMode();
    const bool restore = (mode & C::eJmRestore) != 0;
    const bool logs = (mode & C::eJmLogsPhase) != 0;
    const KYAppType appType = ctx.GetAppType();
    const std::string givenName = name ? name : "";
    const bool nameGiven = !givenName.empty();

    // Stores an id; one that cannot name a service and its lock file is no id.
    auto store = [this](const std::string& id) {
        if (!CommandIdText::IsSafe(id)) {
            ORA_ERROR(Ev(), c_tag, "Command id [%.*s] cannot name a service; the job goes on without one",
                      static_cast<int>(CommandIdText::c_maxId), id);
            std::memset(m_commandId, 0, c_commandIdSize);
            return -1;
        }
        std::memcpy(m_commandId, id.c_str(), id.size());
        m_commandId[id.size()] = '\0';
        ORA_DEBUG(Ev(), c_tag, "Command id [%s]", m_commandId);
        return 0;
    };

    char skip[c_valueSize] = {};
    if (GetRegistryItemValue(c_skipSingleJobIdValue, skip, sizeof(skip), nullptr, false, nullptr) == 0 &&
        (skip[0] == 'Y' || skip[0] == 'y')) {
        ORA_DEBUG(Ev(), c_tag, "Single command line jobID feature has been disabled by sSKIPSINGLEJOBID registry key");
        return -1;
    }

    if (appType == KY_APPTYPE_SAP_ORACLE && !restore && nameGiven)
        return store(Upper(givenName + "_" + (logs ? c_sapLogSuffix : c_sapDataSuffix)));

    if (appType == KY_APPTYPE_MYSQL) {
        if (!isMySqlAuthRequired())
            return -1;
        return store(Upper(givenName));
    }

    std::string controlHost;
    const bool hostGiven = cmdline::ReadEnvValue(c_mainHostWord, controlHost, c_hostValueSize) ||
                           cmdline::ReadEnvValue(c_hostWord, controlHost, c_hostValueSize);
    if (hostGiven)
        ctx.SetCtrlClientName(ConvertCtrlClientToMangledName(controlHost, nullptr));

    std::string explicitId;
    if (cmdline::ReadEnvValue(c_commandIdVariable, explicitId, c_valueSize))
        return store(Upper(explicitId));

    if (restore && appType != KY_APPTYPE_ORACLE_RAC) {
        std::string sid;
        if (!cmdline::ReadEnvValue(c_oraSidVariable, sid, c_valueSize))
            sid = givenName;
        if (sid.empty()) {
            ORA_DEBUG(Ev(), c_tag, "Oracle SID not set");
            return -1;
        }
        return store(Upper(sid));
    }

    const bool rac = appType == KY_APPTYPE_ORACLE_RAC;
    std::string dbName = givenName;
    if (rac) {
        std::string racDbName;
        if (cmdline::ReadEnvValue(c_racDbNameVariable, racDbName, c_valueSize))
            dbName = racDbName;
        if (dbName.empty()) {
            ORA_DEBUG(Ev(), c_tag, "Failed to get Oracle DB name");
            return -1;
        }
        if (!(mode & C::eJmBackup))
            return store(Upper(dbName));
    }

    std::string oracleHome;
    SecretText connect;
    std::string osUser;
    std::string sid = givenName;
    if (rac) {
        // Only the query's connection rests on it: a failed load is met below.
        InitParameters();
        if (!cmdline::ReadEnvValue(c_oracleHomeVariable, oracleHome, c_hostValueSize)) {
            ORA_DEBUG(Ev(), c_tag, "Failed to get Oracle Home");
            return -1;
        }
        if (GetCurrentOSUser(osUser) == 0 || osUser.empty()) {
            ORA_ERROR(Ev(), c_tag, "Failed to get Oracle User for uid [%d]", static_cast<int>(::geteuid()));
            return -1;
        }
        if (!cmdline::ReadEnvValue(c_oracleSidVariable, sid, c_valueSize)) {
            ORA_DEBUG(Ev(), c_tag, "Failed to get Oracle SID");
            return -1;
        }
        // Unread, the query tries the OS connection: only the id's process id rests on it.
        std::string given;
        if (InitParameters(false, static_cast<uint32_t>(ctx.GetInstanceId()), &oracleHome, &given) != 0) {
            connect = c_osAuthConnect;
            ORA_ERROR(Ev(), c_tag, "failed to get the RAC parameters");
        } else {
            connect = std::move(given);  // taken over; `given` keeps nothing
        }
    } else {
        OracleInstance instance(ctx.GetInstanceId());
        std::string connectUser;
        std::string tnsAdmin;
        std::string password;
        std::string service;
        bool wallet = false;
        if (instance.getOracleHome(oracleHome) != 0) {
            ORA_DEBUG(Ev(), c_tag, "Failed to get oracle Home");
            return -1;
        }
        if (instance.getConnectUser(connectUser) != 0) {
            ORA_DEBUG(Ev(), c_tag, "Failed to get oracle connect string (user) ");
            return -1;
        }
        if (instance.getTnsAdmin(tnsAdmin) != 0) {
            ORA_DEBUG(Ev(), c_tag, "Failed to get oracle TNS Admin");
            return -1;
        }
        if (!tnsAdmin.empty())
            SETENVIRONMENTVARIABLE(c_tnsAdminVariable, tnsAdmin.c_str());
        if (instance.getConnectPassword(password) != 0) {
            ORA_DEBUG(Ev(), c_tag, "Failed to get oracle connect string (password) ");
            return -1;
        }
        SecretText plain;
        if (!password.empty() && !OraConnectString::Decipher(password, plain)) {
            ORA_DEBUG(Ev(), c_tag, "Failed to decrypt password for connect string");
            return -1;
        }
        // An unread wallet setting would connect without the wallet's service.
        if (PropertyQueryFailed(instance.getWalletAuthentication(wallet))) {
            ORA_DEBUG(Ev(), c_tag, "Query of the wallet authentication failed");
            return -1;
        }
        if (connectUser != c_osAuthConnect && instance.getConnectService(service) != 0) {
            ORA_DEBUG(Ev(), c_tag, "Failed to get connect string (service name)");
            return -1;
        }
        connect = c_osAuthConnect;
        if (!plain.empty() || wallet) {
            bool emptyPassword = false;
            if (!service.empty() && connectUser.empty() && wallet) {
                connect += "@";
                connect += service;
            } else if (connectUser != c_osAuthConnect) {
                connect = OraConnectString::Build(connectUser, plain.View(), service, wallet, emptyPassword);
            }
        }
        if (instance.getOracleUser(osUser) != 0) {
            ORA_DEBUG(Ev(), c_tag, "Failed to get oracle user name ");
            return -1;
        }
        int role = 0;
        const int roleAnswer = instance.getOracleBackupRole(role);
        // The default role connects with more rights than a configured one.
        if (PropertyQueryFailed(roleAnswer)) {
            ORA_DEBUG(Ev(), c_tag, "Query of the oracle backup role failed");
            return -1;
        }
        if (roleAnswer == c_propertyRead)
            ctx.SetBackupUserRole(role);
    }

    OraEnvLists env;
    FillUnixEnv(env.names, env.values, sid.c_str(), oracleHome.c_str(), osUser.c_str());
    ClOraInfo info;
    const int initResult = info.Initialize0(oracleHome.c_str(), connect.c_str(), sid.c_str(), osUser.c_str(), env.names,
                                            env.values, true, m_event, true, false);
    if (initResult != 0) {
        ORA_DEBUG(Ev(), c_tag, "OraInfoBase::Initialize Failed  with an error %d\n", initResult);
        return -1;
    }
    char statement[CommandIdText::c_statementSize];
    std::snprintf(statement, sizeof(statement), rac && !hostGiven ? c_queryWithHost : c_queryProcess,
                  GETCURRENTTHREADID());
    if (ctx.GetBackupUserRole() == c_roleSysBackup)
        info.connectAsSysBackup();

    m_oraInfoReturn.clear();
    const std::string namePart = rac ? dbName : givenName;
    const std::string prefix = namePart + (logs ? c_logSuffix : c_dataSuffix);
    char errorText[OraInfoBase::c_sqlErrorSize] = {};
    // A query that cannot run gives every channel of the session the id without
    // its process id alike.
    if (info.RunSql(statement, m_oraInfoReturn, errorText, true, false) != 0 || m_oraInfoReturn.empty()) {
        ORA_DEBUG(Ev(), c_tag, "Query executed successfully but result of query %s  errStr %s ", statement, errorText);
        return store(Upper(prefix));
    }

    CommandIdText::SessionAnswer answer;
    if (!CommandIdText::ParseSessionAnswer(m_oraInfoReturn, answer)) {
        ORA_LOG(-1, c_signature, __LINE__, "Not found PID/MACHINE from Query output: [%.*s]",
                static_cast<int>(CommandIdText::c_maxAnswer), m_oraInfoReturn);
        return -1;
    }
    if (rac) {
        const std::string host = hostGiven ? controlHost : answer.host;
        ORA_DEBUG(Ev(), c_tag, "Control clientName: [%s] ", host);
        ctx.SetCtrlClientName(ConvertCtrlClientToMangledName(host, nullptr));
    }
    if (namePart.empty()) {
        ORA_LOG(-1, c_signature, __LINE__, "Found empty DB/Instance name to be used for command Id");
        return -1;
    }
    bool dropped = false;
    const std::string full = CommandIdText::Compose(prefix, answer.pid, dropped);
    if (dropped)
        ORA_DEBUG(Ev(), c_tag,
                  "Detected abnormal PID value [%s], making it empty so that just DB name will be used for service",
                  answer.pid);
    return store(Upper(full));
}

bool OraAgentBase20::isMySqlAuthRequired()
{
    if (!m_context)
        return true;
    C& ctx = *m_context;
    if (ctx.GetJobMode() & C::eJmBackup)
        return false;
    std::string shortName;
    ApplicationId appId(ctx.GetFendralId(), ctx.GetSubclientId());
    KYClient* client = appId.getClient();
    // Unread, the name asks for the token: the side that checks more.
    if (!client || client->getClientName(shortName) != 0) {
        shortName.clear();
        ORA_ERROR(Ev(), c_mySqlTag, "KYClient::getShortName failed.");
    }
    if (shortName != KYPI_Focus::getFocusClientName(true))
        return true;
    MySqlInstance instance(ctx.GetInstanceId());
    if (instance.lookup() != 0) {
        ORA_DEBUG(Ev(), c_mySqlTag, "Failed to lookup instance [Id: %lu]",
                  static_cast<unsigned long>(ctx.GetInstanceId()));
        return true;
    }
    std::string unixUser;
    if (instance.getMySqlUnixUser(unixUser) != 0) {
        ORA_DEBUG(Ev(), c_mySqlTag, "Failed to get unix username from instance [Id: %lu]",
                  static_cast<unsigned long>(ctx.GetInstanceId()));
        return true;
    }
    if (unixUser.empty())
        unixUser = c_defaultUnixUser;
    // The process's effective user decides, not the login name of its terminal:
    // the login name says nothing about the rights the process runs with.
    std::string effectiveUser;
    if (GetCurrentOSUser(effectiveUser) != 0 && effectiveUser == unixUser) {
        ORA_DEBUG(Ev(), c_mySqlTag, "Skipping token based authentication. as it is inplace restore.");
        return false;
    }
    return true;
}
