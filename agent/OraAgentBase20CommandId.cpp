/*
 * Builds the command id that names a command-line job's service, storing it upper-cased in the
 * fixed buffer m_commandId. GetCommandId takes the first source that applies: the SAP name with a
 * log or data suffix, the MySQL name, an explicit id from the environment, the SID for a non-RAC
 * restore, the RAC database name outside a backup, and otherwise the instance's answer about the
 * session behind the current thread. For that last case ReadRacConnection or
 * ReadInstanceConnection fills the connection, and QuerySessionCommandId composes the name, the
 * suffix and the session's process id. Every id is written through StoreCommandId, which zeroes
 * the buffer when it refuses one.
 */
#include "agent/OraAgentBase20.h"

#include <cstdlib>
#include <cstring>

#include "agentshared/AgentWords.h"
#include "agentshared/CommandIdText.h"
#include "agentshared/CommandLineInputs.h"
#include "agentshared/InstanceConnection.h"
#include "agentshared/OraConnectString.h"
#include "agentshared/OraEnvLists.h"
#include "agentshared/OraToolEnvironment.h"
#include "appmgr/ApplProperties.h"
#include "appmgr/ApplicationId.h"
#include "appmgr/KYClient.h"
#include "appmgr/MySqlInstance.h"
#include "appmgr/OracleInstance.h"
#include "common/LogWriter.h"
#include "common/RawEventArguments.h"
#include "common/SecretText.h"
#include "common/ShownFormat.h"
#include "common/ShownText.h"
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

// Both queries pick the session whose server process id equals the %d; the first also appends the
// client machine after a comma, so a row reads U, the process, a comma and the machine.
const char* const c_queryWithHost =
    "SELECT 'U,' || PROCESS ||',' || MACHINE FROM V$PROCESS p, V$SESSION s WHERE p.ADDR = s.PADDR AND SPID = %d";
const char* const c_queryProcess =
    "SELECT 'U,' || PROCESS FROM V$PROCESS p, V$SESSION s WHERE p.ADDR = s.PADDR AND SPID = %d";

const size_t c_valueSize = agentword::c_valueBufferSize;
const size_t c_hostValueSize = 1024;
const int c_roleSysBackup = OraInfoBase::eConnectAsSysBackup;

typedef OraBaseContext C;

// Takes a copy, upper-cases it in place and returns it, so callers can pass temporaries.
std::string Upper(std::string text)
{
    KyOracleToUpperCase(text);
    return text;
}

}  // namespace

int OraAgentBase20::StoreCommandId(const std::string& id)
{
    // One that cannot name a service and its lock file is no id.
    if (!CommandIdText::IsSafe(id)) {
        ORA_ERROR(Ev(), c_tag, "Command id [%s] cannot name a service; the job goes on without one",
                  ShownText::Of(id, CommandIdText::c_maxId));
        // A refused id leaves the buffer all zeros, so later readers see an empty id.
        std::memset(m_commandId, 0, c_commandIdSize);
        return -1;
    }
    // Writes id.size() bytes and a terminator, so the id must be shorter than c_commandIdSize;
    // only an id that passed IsSafe gets here.
    std::memcpy(m_commandId, id.c_str(), id.size());
    m_commandId[id.size()] = '\0';
    ORA_DEBUG(Ev(), c_tag, "Command id [%s]", m_commandId);
    return 0;
}

bool OraAgentBase20::SingleJobIdDisabled()
{
    char skip[c_valueSize] = {};
    // Only a readable value starting with Y or y disables the feature; a missing value or any
    // other text leaves it on.
    if (GetRegistryItemValue(c_skipSingleJobIdValue, skip, sizeof(skip), nullptr, false, nullptr) == 0 &&
        (skip[0] == 'Y' || skip[0] == 'y')) {
        ORA_DEBUG(Ev(), c_tag, "Single command line jobID feature has been disabled by sSKIPSINGLEJOBID registry key");
        return true;
    }
    return false;
}

// Fills home, OS user and SID, failing on any of them; the connect string falls back to OS
// authentication when the RAC parameters cannot be read, which does not fail the call.
bool OraAgentBase20::ReadRacConnection(InstanceConnection& connection)
{
    C& ctx = *m_context;
    // Only the query's connection rests on it: a failed load is met below.
    InitParameters();
    if (!cmdline::ReadEnvValue(c_oracleHomeVariable, connection.home, c_hostValueSize)) {
        ORA_DEBUG(Ev(), c_tag, "Failed to get Oracle Home");
        return false;
    }
    // A zero answer or an empty name both count as failure; a nonzero answer with a name is
    // success.
    if (GetCurrentOSUser(connection.osUser) == 0 || connection.osUser.empty()) {
        ORA_ERROR(Ev(), c_tag, "Failed to get Oracle User for uid [%d]", static_cast<int>(::geteuid()));
        return false;
    }
    if (!cmdline::ReadEnvValue(c_oracleSidVariable, connection.sid, c_valueSize)) {
        ORA_DEBUG(Ev(), c_tag, "Failed to get Oracle SID");
        return false;
    }
    // Unread, the query tries the OS connection: only the id's process id rests on it.
    std::string given;
    // This call passes the instance id and the home read above and returns the connect string
    // through `given`.
    if (InitParameters(false, static_cast<uint32_t>(ctx.GetInstanceId()), &connection.home, &given) != 0) {
        connection.connect = c_osAuthConnect;
        ORA_ERROR(Ev(), c_tag, "failed to get the RAC parameters");
    } else {
        connection.connect = std::move(given);  // taken over; `given` keeps nothing
    }
    return true;
}

// Reads the instance's stored settings to build the connect string: with neither a password nor a
// wallet it stays the OS-authentication connect; with a wallet, a service and no connect user it
// becomes that connect plus @service; otherwise a connect user other than the OS one gets a string
// built from user, password, service and wallet.
bool OraAgentBase20::ReadInstanceConnection(InstanceConnection& connection)
{
    C& ctx = *m_context;
    OracleInstance instance(ctx.GetInstanceId());
    std::string connectUser;
    std::string tnsAdmin;
    std::string service;
    bool wallet = false;
    if (!connection.ReadHome(instance) || !connection.ReadConnectUser(instance, connectUser))
        return false;
    if (instance.getTnsAdmin(tnsAdmin) != 0) {
        ORA_DEBUG(Ev(), c_tag, "Failed to get oracle TNS Admin");
        return false;
    }
    // TNS_ADMIN is set only for a non-empty value the environment check accepts; otherwise the
    // process keeps its own.
    if (!tnsAdmin.empty() && OraToolEnvironment::TnsAdminSettable(Ev(), c_tag, tnsAdmin))
        SETENVIRONMENTVARIABLE(c_tnsAdminVariable, tnsAdmin.c_str());
    SecretText plain;
    const InstanceConnection::Decipher decipher = [](const std::string& stored, SecretText& text) {
        return OraConnectString::Decipher(stored, text);
    };
    if (!connection.ReadPassword(instance, decipher, plain))
        return false;
    // An unread wallet setting would connect without the wallet's service.
    if (PropertyQueryFailed(instance.getWalletAuthentication(wallet))) {
        ORA_DEBUG(Ev(), c_tag, "Query of the wallet authentication failed");
        return false;
    }
    // The service is read only for a connect user other than the OS-authentication one.
    if (connectUser != c_osAuthConnect && instance.getConnectService(service) != 0) {
        ORA_DEBUG(Ev(), c_tag, "Failed to get connect string (service name)");
        return false;
    }
    connection.connect = c_osAuthConnect;
    if (!plain.empty() || wallet) {
        bool emptyPassword = false;
        if (!service.empty() && connectUser.empty() && wallet) {
            connection.connect += "@";
            connection.connect += service;
        } else if (connectUser != c_osAuthConnect) {
            connection.connect = OraConnectString::Build(connectUser, plain.View(), service, wallet, emptyPassword);
        }
    }
    if (!connection.ReadOsUser(instance))
        return false;
    int role = 0;
    const int roleAnswer = instance.getOracleBackupRole(role);
    // The default role connects with more rights than a configured one.
    if (PropertyQueryFailed(roleAnswer)) {
        ORA_DEBUG(Ev(), c_tag, "Query of the oracle backup role failed");
        return false;
    }
    // Only a value actually read replaces the role; an unset property keeps the context's role.
    if (roleAnswer == c_propertyRead)
        ctx.SetBackupUserRole(role);
    return true;
}

// Connects with the environment built for the SID, home and user, runs the process query for this
// thread's id and composes the id; for RAC it also names the control client.
int OraAgentBase20::QuerySessionCommandId(const InstanceConnection& connection, const SessionIdParts& parts)
{
    C& ctx = *m_context;
    OraEnvLists env;
    ClOraInfo info;
    // A refused fill hands the library nothing: the home, SID and user it
    // refused are the ones the library would be given.
    int initResult =
        FillUnixEnv(env.names, env.values, connection.sid.c_str(), connection.home.c_str(), connection.osUser.c_str());
    if (initResult == 0)
        initResult = info.Initialize0(connection.home.c_str(), connection.connect.c_str(), connection.sid.c_str(),
                                      connection.osUser.c_str(), env.names, env.values, true, m_event, true, false);
    if (initResult != 0) {
        ORA_DEBUG(Ev(), c_tag, "OraInfoBase::Initialize Failed  with an error %d\n", initResult);
        return -1;
    }
    char statement[CommandIdText::c_statementSize];
    // The machine column is asked for only in RAC when no control host was given, since only then
    // is it used.
    std::snprintf(statement, sizeof(statement), parts.rac && !parts.hostGiven ? c_queryWithHost : c_queryProcess,
                  GETCURRENTTHREADID());
    // The role comes from ReadInstanceConnection; only the SYSBACKUP role changes how this session
    // connects.
    if (ctx.GetBackupUserRole() == c_roleSysBackup)
        info.connectAsSysBackup();

    m_oraInfoReturn.clear();
    // Example: name ORCL in the logs phase gives ORCL_log, stored as ORCL_LOG when the query
    // yields nothing.
    const std::string prefix = parts.namePart + (parts.logs ? c_logSuffix : c_dataSuffix);
    char errorText[OraInfoBase::c_sqlErrorSize] = {};
    // A query that cannot run gives every channel of the session the id without
    // its process id alike.
    if (info.RunSql(statement, m_oraInfoReturn, errorText, true, false) != 0 || m_oraInfoReturn.empty()) {
        ORA_DEBUG(Ev(), c_tag, "Query executed successfully but result of query %s  errStr %s ", statement, errorText);
        return StoreCommandId(Upper(prefix));
    }

    CommandIdText::SessionAnswer answer;
    if (!CommandIdText::ParseSessionAnswer(m_oraInfoReturn, answer)) {
        ORA_LOG(-1, c_signature, "Not found PID/MACHINE from Query output: [%s]",
                ShownText::Of(m_oraInfoReturn, CommandIdText::c_maxAnswer));
        return -1;
    }
    // RAC names the control client from the host read from the environment when there was one,
    // else from the machine in the answer.
    if (parts.rac) {
        const std::string host = parts.hostGiven ? parts.controlHost : answer.host;
        ORA_DEBUG(Ev(), c_tag, "Control clientName: [%s] ", host);
        ctx.SetCtrlClientName(ConvertCtrlClientToMangledName(host, nullptr));
    }
    if (parts.namePart.empty()) {
        ORA_LOG(-1, c_signature, "Found empty DB/Instance name to be used for command Id");
        return -1;
    }
    // Compose sets dropped when it leaves the pid out; that is only logged.
    bool dropped = false;
    const std::string full = CommandIdText::Compose(prefix, answer.pid, dropped);
    if (dropped)
        ORA_DEBUG(Ev(), c_tag,
                  "Detected abnormal PID value [%s], making it empty so that just DB name will be used for service",
                  answer.pid);
    return StoreCommandId(Upper(full));
}

int OraAgentBase20::GetCommandId(const char* name)
{
    // The buffer is allocated once and reused; each call clears it first so a failing call leaves
    // an empty id.
    if (!m_commandId)
        m_commandId = new char[c_commandIdSize];
    std::memset(m_commandId, 0, c_commandIdSize);
    if (!m_context) {
        ORA_ERROR(Ev(), c_tag, "no context");
        return -1;
    }
    C& ctx = *m_context;
    // The command-line mode is added before any of the exits below, failing ones included.
    ctx.AddJobMode(C::eJmCommandLine);
    const unsigned long long mode = ctx.GetJobMode();
    const bool restore = (mode & C::eJmRestore) != 0;
    const KYAppType appType = ctx.GetAppType();
    const std::string givenName = name ? name : "";
    SessionIdParts parts;
    parts.logs = (mode & C::eJmLogsPhase) != 0;

    if (SingleJobIdDisabled())
        return -1;

    // SAP-for-Oracle outside a restore with a name: ORCL in the logs phase becomes ORCL_ plus the
    // SAP log suffix, upper-cased.
    if (appType == KY_APPTYPE_SAP_ORACLE && !restore && !givenName.empty())
        return StoreCommandId(Upper(givenName + "_" + (parts.logs ? c_sapLogSuffix : c_sapDataSuffix)));

    // MySQL stores the given name only when token authentication is required; otherwise there is
    // no id.
    if (appType == KY_APPTYPE_MYSQL) {
        if (!isMySqlAuthRequired())
            return -1;
        return StoreCommandId(Upper(givenName));
    }

    // The main host variable wins; the other is read only when it is absent. A host read here sets
    // the control client now and makes the RAC query skip the machine column.
    parts.hostGiven = cmdline::ReadEnvValue(c_mainHostWord, parts.controlHost, c_hostValueSize) ||
                      cmdline::ReadEnvValue(c_hostWord, parts.controlHost, c_hostValueSize);
    if (parts.hostGiven)
        ctx.SetCtrlClientName(ConvertCtrlClientToMangledName(parts.controlHost, nullptr));

    std::string explicitId;
    // An explicit id in the environment overrides every later source, the RAC and session forms
    // included.
    if (cmdline::ReadEnvValue(c_commandIdVariable, explicitId, c_valueSize))
        return StoreCommandId(Upper(explicitId));

    // A non-RAC restore uses the SID from the environment, else the given name, with no
    // connection.
    if (restore && appType != KY_APPTYPE_ORACLE_RAC) {
        std::string sid;
        if (!cmdline::ReadEnvValue(c_oraSidVariable, sid, c_valueSize))
            sid = givenName;
        if (sid.empty()) {
            ORA_DEBUG(Ev(), c_tag, "Oracle SID not set");
            return -1;
        }
        return StoreCommandId(Upper(sid));
    }

    // The RMAN session's form: the RAC database's name, or the name given.
    parts.rac = appType == KY_APPTYPE_ORACLE_RAC;
    parts.namePart = givenName;
    if (parts.rac) {
        std::string racDbName;
        if (cmdline::ReadEnvValue(c_racDbNameVariable, racDbName, c_valueSize))
            parts.namePart = racDbName;
        if (parts.namePart.empty()) {
            ORA_DEBUG(Ev(), c_tag, "Failed to get Oracle DB name");
            return -1;
        }
        // Outside a backup, RAC uses the database name alone and never connects.
        if (!(mode & C::eJmBackup))
            return StoreCommandId(Upper(parts.namePart));
    }

    InstanceConnection connection(Ev(), c_tag);
    // The given name is the SID for the instance path; the RAC path reads its SID from the
    // environment instead.
    connection.sid = givenName;
    if (!(parts.rac ? ReadRacConnection(connection) : ReadInstanceConnection(connection)))
        return -1;
    return QuerySessionCommandId(connection, parts);
}

// Answers true, token needed, unless it can show otherwise: false only for a backup, or when the
// client is the focus client and the process runs as the instance's unix user, root when none is
// set.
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
    // Any client other than the focus client needs the token, as does a client whose name could
    // not be read.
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
