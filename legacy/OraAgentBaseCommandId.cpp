/*
 * Builds the command id that names an RMAN session's control-agent service and lock file, in
 * m_commandID. GetCommandId picks the route from the run and app type: SAP name plus suffix,
 * restore SID, RAC database name, or a query of V$PROCESS/V$SESSION for the client process behind
 * the current thread. The Read* helpers fill an InstanceConnection from the environment for RAC,
 * or from the instance's stored properties otherwise, and QuerySessionCommandId runs the query
 * through ClOraInfo. Every route that yields a text ends in StoreCommandId, which checks it before
 * copying. A registry value can turn the feature off, leaving m_commandID zero-filled.
 */
#include "legacy/OraAgentBase.h"

#include <cctype>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "agentshared/AgentWords.h"
#include "agentshared/CommandIdText.h"
#include "agentshared/CommandLineInputs.h"
#include "agentshared/InstanceConnection.h"
#include "agentshared/OraConnectString.h"
#include "agentshared/OraEnvLists.h"
#include "appmgr/KYClient.h"
#include "appmgr/OracleInstance.h"
#include "common/RawEventArguments.h"
#include "common/SecretText.h"
#include "common/ShownFormat.h"
#include "common/ShownText.h"
#include "event/EvEvent.h"
#include "oracle/OraHelpers.h"
#include "orainfo/ClOraInfo.h"
#include "registry/Registry.h"
#include "util/KyEnvironment.h"

namespace {

using agentword::c_hostWord;
using agentword::c_oracleHomeVariable;
using agentword::c_oracleSidVariable;
using agentword::c_oraSidVariable;
using agentword::c_osAuthConnect;
using agentword::c_racDbNameVariable;
using agentword::c_sapDataSuffix;
using agentword::c_sapLogSuffix;
using agentword::c_skipSingleJobIdValue;

const char* const c_tag = "OraAgentBase::GetCommandId";

const char* const c_logNameVariable = "LOGNAME";

// The MACHINE column is asked for only in a RAC run whose control host was not given in the
// environment; SPID is matched against the current thread id.
const char* const c_queryWithMachine = "SELECT 'U,',PROCESS, ',', MACHINE FROM V$PROCESS p, V$SESSION s WHERE "
                                       "p.ADDR = s.PADDR AND SPID = %d";
const char* const c_queryProcess = "SELECT 'U,',PROCESS FROM V$PROCESS p, V$SESSION s WHERE p.ADDR = s.PADDR "
                                   "AND SPID = %d";

const size_t c_valueSize = agentword::c_valueBufferSize;
// Passed as GetOracleUserName's limit: an owner name of 127 characters or more comes back empty
// and fails the RAC connection read.
const int c_oracleUserLimit = 127;

std::string Upper(std::string text)
{
    KyOracleToUpperCase(text);
    return text;
}

// The leading decimal digits of a process-id field.
std::string LeadingDigits(const std::string& field)
{
    // The scan stops at the first non-digit, so "4711abc" gives "4711"; a field with no leading
    // digit gives "", and the id then ends in "_".
    size_t end = 0;
    while (end < field.size() && std::isdigit(static_cast<unsigned char>(field[end])))
        ++end;
    return field.substr(0, end);
}

}  // namespace

int OraAgentBase::StoreCommandId(const std::string& id)
{
    // The id names the control agent's service and a lock file in the
    // temporary directory: anything but a plain file name is no id.
    if (!CommandIdText::IsSafe(id, c_commandIdSize - 1)) {
        ORA_ERROR(Ev(), c_tag,
                  "Command id [%s] cannot name a service; the job is "
                  "registered without one",
                  ShownText::Of(id, c_commandIdSize - 1));
        // On refusal m_commandID keeps the zeroed buffer GetCommandId gave it.
        return -1;
    }
    std::memcpy(m_commandID, id.c_str(), id.size() + 1);
    ORA_DEBUG(Ev(), c_tag, "Command Id set %s ", m_commandID);
    return 0;
}

bool OraAgentBase::SingleJobIdDisabled()
{
    char skip[c_valueSize] = {};
    // Only the first character is checked, so "Yes" or "y" disables the feature; a missing value
    // leaves it on.
    if (GetRegistryItemValue(c_skipSingleJobIdValue, skip, sizeof(skip), nullptr, false, nullptr) == 0) {
        ORA_DEBUG(Ev(), c_tag, "sSKIPSINGLEJOBID is set to  %s", skip);
        if (skip[0] == 'Y' || skip[0] == 'y') {
            ORA_DEBUG(Ev(), c_tag,
                      "Single command line jobID feature has been disabled "
                      "by sSKIPSINGLEJOBID registry key");
            return true;
        }
    }
    return false;
}

bool OraAgentBase::ReadRacSession(const std::string& givenName, SessionIdParts& parts)
{
    // The RAC database name comes from its environment variable, else from the given name; false
    // only when both are empty.
    if (!cmdline::ReadEnvValue(c_racDbNameVariable, parts.dbName, c_valueSize))
        parts.dbName = givenName;
    if (parts.dbName.empty()) {
        ORA_DEBUG(Ev(), c_tag, "Failed to get Oracle DB name");
        return false;
    }
    ORA_DEBUG(Ev(), c_tag, "Oracle DB Name :  %s", parts.dbName);
    std::string controlHost;
    // The control host is read with the member's size as the limit; without it the whole client
    // host name buffer is copied instead.
    parts.hostGiven = cmdline::ReadEnvValue(c_hostWord, controlHost, sizeof(m_ctrlHostName));
    if (parts.hostGiven) {
        std::memcpy(m_ctrlHostName, controlHost.c_str(), controlHost.size() + 1);
    } else {
        ORA_DEBUG(Ev(), c_tag, "Getting ControlHostName Failed");
        std::memcpy(m_ctrlHostName, m_clientHostName, sizeof(m_ctrlHostName));
    }
    ORA_DEBUG(Ev(), c_tag, "Set ControlHostName = %s ", m_ctrlHostName);
    ORA_DEBUG(Ev(), c_tag, "HostName : %s   control Hostname %s\n", m_clientHostName, m_ctrlHostName);
    return true;
}

bool OraAgentBase::ReadRacConnection(InstanceConnection& connection)
{
    // A RAC run always connects with OS authentication; home, OS user and SID must all be found.
    connection.connect = c_osAuthConnect;
    if (!cmdline::ReadEnvValue(c_oracleHomeVariable, connection.home, c_valueSize)) {
        ORA_DEBUG(Ev(), c_tag, "Failed to get Oracle Home");
        return false;
    }
    ORA_DEBUG(Ev(), c_tag, "Oracle Home :  %s", connection.home);
    // LOGNAME is tried first, then the owner of /etc/oratab.
    if (!cmdline::ReadEnvValue(c_logNameVariable, connection.osUser, c_valueSize)) {
        char owner[c_valueSize] = {};
        if (GetOracleUserName(owner, c_oracleUserLimit, m_event) == 0)
            connection.osUser = owner;
    }
    if (connection.osUser.empty()) {
        ORA_DEBUG(Ev(), c_tag, "Failed to get Oracle User Name ");
        return false;
    }
    ORA_DEBUG(Ev(), c_tag, "Oracle User Name :  %s", connection.osUser);
    if (!cmdline::ReadEnvValue(c_oracleSidVariable, connection.sid, c_valueSize)) {
        ORA_DEBUG(Ev(), c_tag, "Failed to get Oracle SID");
        return false;
    }
    ORA_DEBUG(Ev(), c_tag, "Oracle SID :  %s", connection.sid);
    return true;
}

bool OraAgentBase::ReadInstanceConnection(InstanceConnection& connection)
{
    ORA_DEBUG(Ev(), c_tag, "Reading instance properties for instance %s ", connection.sid);
    OracleInstance instance(m_initArgs.instanceId);
    std::string user;
    SecretText password;
    // The stored password is deciphered through DecryptThePassword, in place in the buffer it is
    // handed.
    const InstanceConnection::Decipher decipher = [this](const std::string& stored, SecretText& plain) {
        return OraConnectString::Decipher(stored, plain,
                                          [this](char* buffer) { return DecryptThePassword(buffer, nullptr); });
    };
    if (!connection.ReadHome(instance) || !connection.ReadConnectUser(instance, user) ||
        !connection.ReadPassword(instance, decipher, password))
        return false;
    connection.connect = c_osAuthConnect;
    // A user/password@service connect string is built only for a non-empty password and a user
    // other than the OS-auth word; a failed service read aborts. Otherwise the OS-auth connect
    // stays.
    if (!password.empty() && user != c_osAuthConnect) {
        std::string service;
        if (instance.getConnectService(service) != 0) {
            ORA_DEBUG(Ev(), c_tag, "Failed to get TNS service name");
            return false;
        }
        bool emptyPassword = false;
        connection.connect = OraConnectString::Build(user, password.View(), service, false, emptyPassword);
    } else if (password.empty()) {
        ORA_DEBUG(Ev(), c_tag, "Decrypted password is empty. Using / for sqlplus connect");
    }
    // The OS user read is the last step and decides the result.
    return connection.ReadOsUser(instance);
}

int OraAgentBase::QuerySessionCommandId(InstanceConnection& connection, const SessionIdParts& parts)
{
    OraEnvLists env;
    ClOraInfo info;
    // ClOraInfo is initialized only when FillUnixEnv succeeded.
    int initResult =
        FillUnixEnv(env.names, env.values, connection.sid.c_str(), connection.home.c_str(), connection.osUser.c_str());
    if (initResult == 0)
        initResult = info.Initialize0(connection.home.c_str(), connection.connect.c_str(), connection.sid.c_str(),
                                      connection.osUser.c_str(), env.names, env.values, true, m_event, true, false);
    // Cleared whatever the outcome, so a connect string holding a password does not outlive
    // initialization.
    connection.connect.clear();
    if (initResult != 0) {
        ORA_DEBUG(Ev(), c_tag, "OraInfoBase::Initialize Failed  with an error %d\n", initResult);
        return -1;
    }

    char statement[CommandIdText::c_statementSize];
    std::snprintf(statement, sizeof(statement), parts.rac && !parts.hostGiven ? c_queryWithMachine : c_queryProcess,
                  GETCURRENTTHREADID());
    ORA_DEBUG(Ev(), c_tag, "Before executing query %s", statement);
    // Cleared so an empty answer from this query can be told apart from a stale one.
    m_oraInfoReturn.clear();
    char errorText[OraInfoBase::c_sqlErrorSize] = {};
    if (info.RunSql(statement, m_oraInfoReturn, errorText, true, false) != 0) {
        ORA_DEBUG(Ev(), c_tag, "Executing sql script failed with an error %s", errorText);
        return -1;
    }
    if (m_oraInfoReturn.empty()) {
        ORA_DEBUG(Ev(), c_tag,
                  "Query executed successfully but result of query is empty %s  "
                  "errStr %s ",
                  statement, errorText);
        return -1;
    }
    ORA_DEBUG(Ev(), c_tag, "Result of the query : %s   errStr %s",
              ShownText::Of(m_oraInfoReturn, CommandIdText::c_maxAnswer), errorText);
    ORA_DEBUG(Ev(), c_tag, "OraSID  %s  oraDB  %s", connection.sid, parts.dbName);

    CommandIdText::SessionAnswer answer;
    if (!CommandIdText::ParseSessionAnswer(m_oraInfoReturn, answer)) {
        ORA_DEBUG(Ev(), c_tag, "Unexpected output for query");
        return -1;
    }
    // A host from the answer replaces ReadRacSession's control host only when it looks up as a
    // client and fits with its terminator.
    if (parts.rac && !parts.hostGiven && !answer.host.empty()) {
        ORA_DEBUG(Ev(), c_tag, "Control hostname: [%s]  TRIM: [%s]", answer.host, answer.host);
        KYClient client(answer.host, false, 0);
        if (client.lookup() != 0 || answer.host.size() >= sizeof(m_ctrlHostName))
            ORA_DEBUG(Ev(), c_tag, "client lookup failed  %s", answer.host);
        else
            std::memcpy(m_ctrlHostName, answer.host.c_str(), answer.host.size() + 1);
    }
    // RAC database "prod" with pid "4711" gives "PROD_4711" after Upper; a single instance uses
    // its SID instead.
    const std::string id = (parts.rac ? parts.dbName : connection.sid) + "_" + LeadingDigits(answer.pid);
    ORA_DEBUG_LVL(Ev(), c_tag, 2, "Command Id str :  %s ", answer.pid);
    const int stored = StoreCommandId(Upper(id));
    if (stored == 0)
        ORA_DEBUG(Ev(), c_tag, "Command Id retived is  %s ", m_commandID);
    return stored;
}

int OraAgentBase::GetCommandId(const char* name)
{
    // Each call gets a fresh zeroed buffer and frees the previous one. m_cmdLineJob is set before
    // any early return, so a failed call still marks a command-line job.
    OwnedTexts::Replace(m_commandID, new char[c_commandIdSize]());
    m_cmdLineJob = 1;
    const std::string givenName = name ? name : "";

    if (SingleJobIdDisabled())
        return -1;

    const bool restore = m_backup == c_roleRestore;
    const uint32_t appType = m_initArgs.appType;
    // A SAP Oracle run that is not a restore needs no database query: the given name plus the logs
    // or data suffix, upper-cased.
    if (appType == KY_APPTYPE_SAP_ORACLE && !restore && name)
        return StoreCommandId(Upper(givenName + "_" + (m_logsBackup ? c_sapLogSuffix : c_sapDataSuffix)));

    SessionIdParts parts;
    parts.rac = appType == KY_APPTYPE_ORACLE_RAC;
    // A non-RAC restore uses the SID from the environment, else the given name.
    if (restore && !parts.rac) {
        std::string sid;
        if (!cmdline::ReadEnvValue(c_oraSidVariable, sid, c_valueSize))
            sid = givenName;
        if (sid.empty()) {
            ORA_DEBUG(Ev(), c_tag, "Oracle SID not set");
            return -1;
        }
        return StoreCommandId(Upper(sid));
    }

    InstanceConnection connection(Ev(), c_tag);
    connection.sid = givenName;
    if (parts.rac) {
        if (!ReadRacSession(givenName, parts))
            return -1;
        // A RAC run other than a backup uses the database name alone.
        if (m_backup != c_roleBackup)
            return StoreCommandId(Upper(parts.dbName));
        if (!ReadRacConnection(connection))
            return -1;
    } else if (!ReadInstanceConnection(connection)) {
        return -1;
    }
    // Single instances and RAC backups reach the session query.
    return QuerySessionCommandId(connection, parts);
}
