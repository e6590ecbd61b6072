#include "legacy/OraAgentBase.h"
#include "common/ShownText.h"

#include <cctype>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "agentshared/AgentWords.h"
#include "agentshared/CommandIdText.h"
#include "agentshared/CommandLineInputs.h"
#include "agentshared/OraConnectString.h"
#include "agentshared/OraEnvLists.h"
#include "appmgr/KYClient.h"
#include "appmgr/OracleInstance.h"
#include "common/SecretText.h"
#include "common/ShownFormat.h"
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

const char* const c_queryWithMachine = "SELECT 'U,',PROCESS, ',', MACHINE FROM V$PROCESS p, V$SESSION s WHERE "
                                       "p.ADDR = s.PADDR AND SPID = %d";
const char* const c_queryProcess = "SELECT 'U,',PROCESS FROM V$PROCESS p, V$SESSION s WHERE p.ADDR = s.PADDR "
                                   "AND SPID = %d";

const size_t c_valueSize = agentword::c_valueBufferSize;
const int c_oracleUserLimit = 127;

std::string Upper(std::string text)
{
    KyOracleToUpperCase(text);
    return text;
}

// The leading decimal digits of a process-id field.
std::string LeadingDigits(const std::string& field)
{
    size_t end = 0;
    while (end < field.size() && std::isdigit(static_cast<unsigned char>(field[end])))
        ++end;
    return field.substr(0, end);
}

}  // namespace

int OraAgentBase::GetCommandId(const char* name)
{
    OwnedTexts::Replace(m_commandID, new char[c_commandIdSize]());
    m_cmdLineJob = 1;
    const std::string givenName = name ? name : "";

    // The id names the control agent's service and a lock file in the
    // temporary directory: anything but a plain file name is no id.
    auto store = [this](const std::string& id) {
        if (!CommandIdText::IsSafe(id, c_commandIdSize - 1)) {
            ORA_ERROR(Ev(), c_tag,
                      "Command id [%.*s] cannot name a service; the job is "
                      "registered without one",
                      static_cast<int>(c_commandIdSize - 1), id);
            return -1;
        }
        std::memcpy(m_commandID, id.c_str(), id.size() + 1);
        ORA_DEBUG(Ev(), c_tag, "Command Id set %s ", m_commandID);
        return 0;
    };

    char skip[c_valueSize] = {};
    if (GetRegistryItemValue(c_skipSingleJobIdValue, skip, sizeof(skip), nullptr, false, nullptr) == 0) {
        ORA_DEBUG(Ev(), c_tag, "sSKIPSINGLEJOBID is set to  %s", skip);
        if (skip[0] == 'Y' || skip[0] == 'y') {
            ORA_DEBUG(Ev(), c_tag,
                      "Single command line jobID feature has been disabled "
                      "by sSKIPSINGLEJOBID registry key");
            return -1;
        }
    }

    const bool restore = m_backup == c_roleRestore;
    const uint32_t appType = m_initArgs.appType;
    if (appType == KY_APPTYPE_SAP_ORACLE && !restore && name)
        return store(Upper(givenName + "_" + (m_logsBackup ? c_sapLogSuffix : c_sapDataSuffix)));

    const bool rac = appType == KY_APPTYPE_ORACLE_RAC;
    if (restore && !rac) {
        std::string sid;
        if (!cmdline::ReadEnvValue(c_oraSidVariable, sid, c_valueSize))
            sid = givenName;
        if (sid.empty()) {
            ORA_DEBUG(Ev(), c_tag, "Oracle SID not set");
            return -1;
        }
        return store(Upper(sid));
    }

    std::string oracleHome;
    SecretText connect;
    std::string osUser;
    std::string sid = givenName;
    std::string dbName;
    bool hostGiven = false;
    if (rac) {
        if (!cmdline::ReadEnvValue(c_racDbNameVariable, dbName, c_valueSize))
            dbName = givenName;
        if (dbName.empty()) {
            ORA_DEBUG(Ev(), c_tag, "Failed to get Oracle DB name");
            return -1;
        }
        ORA_DEBUG(Ev(), c_tag, "Oracle DB Name :  %s", dbName);
        std::string controlHost;
        hostGiven = cmdline::ReadEnvValue(c_hostWord, controlHost, sizeof(m_ctrlHostName));
        if (hostGiven) {
            std::memcpy(m_ctrlHostName, controlHost.c_str(), controlHost.size() + 1);
        } else {
            ORA_DEBUG(Ev(), c_tag, "Getting ControlHostName Failed");
            std::memcpy(m_ctrlHostName, m_clientHostName, sizeof(m_ctrlHostName));
        }
        ORA_DEBUG(Ev(), c_tag, "Set ControlHostName = %s ", m_ctrlHostName);
        ORA_DEBUG(Ev(), c_tag, "HostName : %s   control Hostname %s\n", m_clientHostName, m_ctrlHostName);
        if (m_backup != c_roleBackup)
            return store(Upper(dbName));

        connect = c_osAuthConnect;
        if (!cmdline::ReadEnvValue(c_oracleHomeVariable, oracleHome, c_valueSize)) {
            ORA_DEBUG(Ev(), c_tag, "Failed to get Oracle Home");
            return -1;
        }
        ORA_DEBUG(Ev(), c_tag, "Oracle Home :  %s", oracleHome);
        if (!cmdline::ReadEnvValue(c_logNameVariable, osUser, c_valueSize)) {
            char owner[c_valueSize] = {};
            if (GetOracleUserName(owner, c_oracleUserLimit, m_event) == 0)
                osUser = owner;
        }
        if (osUser.empty()) {
            ORA_DEBUG(Ev(), c_tag, "Failed to get Oracle User Name ");
            return -1;
        }
        ORA_DEBUG(Ev(), c_tag, "Oracle User Name :  %s", osUser);
        if (!cmdline::ReadEnvValue(c_oracleSidVariable, sid, c_valueSize)) {
            ORA_DEBUG(Ev(), c_tag, "Failed to get Oracle SID");
            return -1;
        }
        ORA_DEBUG(Ev(), c_tag, "Oracle SID :  %s", sid);
    } else {
        ORA_DEBUG(Ev(), c_tag, "Reading instance properties for instance %s ", givenName);
        OracleInstance instance(m_initArgs.instanceId);
        std::string user;
        std::string stored;
        if (instance.getOracleHome(oracleHome) != 0) {
            ORA_DEBUG(Ev(), c_tag, "Failed to get oracle Home");
            return -1;
        }
        if (instance.getConnectUser(user) != 0) {
            ORA_DEBUG(Ev(), c_tag, "Failed to get oracle connect string (user) ");
            return -1;
        }
        if (instance.getConnectPassword(stored) != 0) {
            ORA_DEBUG(Ev(), c_tag, "Failed to get oracle connect string (password) ");
            return -1;
        }
        SecretText password;
        if (!stored.empty() && !OraConnectString::Decipher(stored, password, [this](char* buffer) {
                return DecryptThePassword(buffer, nullptr);
            })) {
            ORA_DEBUG(Ev(), c_tag, "Failed to decrypt password for connect string");
            return -1;
        }
        connect = c_osAuthConnect;
        if (!password.empty() && user != c_osAuthConnect) {
            std::string service;
            if (instance.getConnectService(service) != 0) {
                ORA_DEBUG(Ev(), c_tag, "Failed to get TNS service name");
                return -1;
            }
            bool emptyPassword = false;
            connect = OraConnectString::Build(user, password.View(), service, false, emptyPassword);
        } else if (password.empty()) {
            ORA_DEBUG(Ev(), c_tag, "Decrypted password is empty. Using / for sqlplus connect");
        }
        if (instance.getOracleUser(osUser) != 0) {
            ORA_DEBUG(Ev(), c_tag, "Failed to get oracle user name ");
            return -1;
        }
    }

    OraEnvLists env;
    ClOraInfo info;
    int initResult = FillUnixEnv(env.names, env.values, sid.c_str(), oracleHome.c_str(), osUser.c_str());
    if (initResult == 0)
        initResult = info.Initialize0(oracleHome.c_str(), connect.c_str(), sid.c_str(), osUser.c_str(), env.names,
                                      env.values, true, m_event, true, false);
    connect.clear();
    if (initResult != 0) {
        ORA_DEBUG(Ev(), c_tag, "OraInfoBase::Initialize Failed  with an error %d\n", initResult);
        return -1;
    }

    char statement[CommandIdText::c_statementSize];
    std::snprintf(statement, sizeof(statement), rac && !hostGiven ? c_queryWithMachine : c_queryProcess,
                  GETCURRENTTHREADID());
    ORA_DEBUG(Ev(), c_tag, "Before executing query %s", statement);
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
    ORA_DEBUG(Ev(), c_tag, "Result of the query : %.*s   errStr %s", static_cast<int>(CommandIdText::c_maxAnswer),
              m_oraInfoReturn, errorText);
    ORA_DEBUG(Ev(), c_tag, "OraSID  %s  oraDB  %s", sid, dbName);

    CommandIdText::SessionAnswer answer;
    if (!CommandIdText::ParseSessionAnswer(m_oraInfoReturn, answer)) {
        ORA_DEBUG(Ev(), c_tag, "Unexpected output for query");
        return -1;
    }
    if (rac && !hostGiven && !answer.host.empty()) {
        ORA_DEBUG(Ev(), c_tag, "Control hostname: [%s]  TRIM: [%s]", answer.host, answer.host);
        KYClient client(answer.host, false, 0);
        if (client.lookup() != 0 || answer.host.size() >= sizeof(m_ctrlHostName))
            ORA_DEBUG(Ev(), c_tag, "client lookup failed  %s", answer.host);
        else
            std::memcpy(m_ctrlHostName, answer.host.c_str(), answer.host.size() + 1);
    }
    const std::string id = (rac ? dbName : sid) + "_" + LeadingDigits(answer.pid);
    ORA_DEBUG_LVL(Ev(), c_tag, 2, "Command Id str :  %s ", answer.pid);
    const int stored = store(Upper(id));
    if (stored == 0)
        ORA_DEBUG(Ev(), c_tag, "Command Id retived is  %s ", m_commandID);
    return stored;
}
