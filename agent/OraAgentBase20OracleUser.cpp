/*
 * Prepares the process for the Oracle tools: it picks the OS user a request is sent for, checks
 * that the Oracle user is in the configured install group, tells whether the control client is on
 * another host, and sets configured extra variables, ORACLE_HOME and ORACLE_BASE. Values headed
 * for the tools pass OraToolEnvironment checks before they are set in the process environment. The
 * customized variables are read from configuration once per process and applied again on every
 * call. UpdateBackupLvlForMySqlIncr sets the context's level from one environment variable.
 */
#include "agent/OraAgentBase20.h"

#include <cerrno>
#include <map>
#include <memory>
#include <string>
#include <unistd.h>
#include <vector>

#include "agent/CustomEnvironment.h"
#include "agent/OraBaseUtility.h"
#include "agentshared/AgentWords.h"
#include "agentshared/ControlAgentLink.h"
#include "agentshared/OraToolEnvironment.h"
#include "appmgr/OracleInstance.h"
#include "common/LogWriter.h"
#include "common/OracleProp_t.h"
#include "common/RawEventArguments.h"
#include "common/ShownFormat.h"
#include "event/EvEvent.h"
#include "host/AsciiControl.h"
#include "host/HostUsers.h"
#include "host/SystemName.h"
#include "host/UserEnvironment.h"
#include "info/HostNames.h"
#include "info/KYPlatformInfo.h"
#include "jobmgr/KYBkpJobClient.h"
#include "registry/Registry.h"
#include "util/KyEnvironment.h"

namespace {

using agentword::c_oracleHomeVariable;

const char* const c_osUserTag = "::GetOSUserName";
const char* const c_groupTag = "::VerifyOraUserGroup";
const char* const c_remoteTag = "OraAgentBase20::IsCtrlClientRemote";
const char* const c_customTag = "OraAgentBase20::SetCustomizedEnvironment";
const char* const c_baseTag = "OraAgentBase20::SetOracleBaseEnv";
const char* const c_mySqlTag = "OraAgentBase20::UpdateBackupLvlForMySqlIncr";

// Environment variables read through Variable, and the value that marks an incremental MySQL
// level.
const char* const c_osUserVariable = "KyOraOSUser";
const char* const c_mySqlLevelVariable = "KyMySQLBkpLvl";
const char* const c_mySqlIncrValue = "1";
const char* const c_groupValue = "sTrelvanGroup";
const char* const c_groupSection = "Base";
// The per-instance list is named "<instance>_CUSTOMIZED_ENV"; the general list is used when that
// one is missing.
const char* const c_instanceListSuffix = "_CUSTOMIZED_ENV";
const char* const c_generalList = "CUSTOMIZED_ENV";
const char* const c_listDelimiter = ",";
const char* const c_oracleBase = agentword::c_oracleBaseVariable;

// Buffer sizes for Variable; a value that does not fit reads as unset.
const size_t c_osUserSize = 512;
const size_t c_mySqlLevelSize = 128;

typedef OraBaseContext C;

// An environment variable that is set, not empty and fits; empty otherwise.
std::string Variable(const char* name, size_t size)
{
    std::vector<char> buffer(size, '\0');
    const size_t length = GETENVIRONMENTVARIABLE(name, buffer.data(), size);
    return length > 0 && length < size ? std::string(buffer.data(), length) : std::string();
}

// A name that reads as one user name: not an option, no blank or control character.
bool ValidUserName(const std::string& name)
{
    if (name.empty() || name[0] == '-')
        return false;
    for (const char c : name)
        if (c == ' ' || ascii::IsControl(static_cast<unsigned char>(c)))
            return false;
    return true;
}

// A null instance gives an empty name, so the caller falls back to the database name or SID.
std::string InstanceName(const Instance* instance)
{
    std::string name;
    // Unread, the database name or SID names the list, as for an instance without a name.
    if (instance)
        instance->getInstanceName(name);
    return name;
}

}  // namespace

// Sources are tried in order: KyOraOSUser when it is allowed, then the name the caller passed,
// then GetCurrentOSUser, then the account of the effective uid. The result is returned prefixed
// with ControlAgentLink::c_userWord, or cleared when every source is empty.
void OraAgentBase20::GetOSUserName(std::string& user)
{
    std::string name = user;
    const std::string given = Variable(c_osUserVariable, c_osUserSize);
    if (!given.empty()) {
        // The variable comes from whoever started the process: it may only
        // name the user the process runs as, unless the process may act as any.
        HostUser entry;
        // True only when the named account exists and its uid equals the process's effective uid.
        const bool effective = HostUsers::ByName(given, entry) && entry.uid == static_cast<uint32_t>(::geteuid());
        if (ValidUserName(given) && (HostUsers::IsPrivileged() || effective))
            name = given;
        else
            ORA_ERROR(Ev(), c_osUserTag, "%s does not name the user of this process; ignored", c_osUserVariable);
    }
    if (name.empty() && GetCurrentOSUser(name) != 0)
        ORA_DEBUG_LVL(Ev(), c_osUserTag, 3, "OSUser of the SBT process:[%s]", name);
    if (name.empty()) {
        HostUser entry;
        if (HostUsers::ById(static_cast<uint32_t>(::geteuid()), entry))
            name = entry.name;
    }
    if (name.empty()) {
        ORA_DEBUG(Ev(), c_osUserTag, "Empty OS User retrieved for this process. we can't set to JobDetails");
        user.clear();
        return;
    }
    ORA_DEBUG(Ev(), c_osUserTag, "Sending OSUser = [%s] for this restore initiater name", name);
    // The caller's string is replaced by the prefixed name.
    user = ControlAgentLink::c_userWord + name;
}

// Returns 0 when no install group is configured or when the Oracle OS user belongs to it, and 1
// otherwise. The critical event is raised only when the group exists on the host. The group buffer
// gets the configured name, cut to c_groupSize and empty when unread.
int OraAgentBase20::VerifyOraUserGroup(char* group)
{
    char installGroup[c_groupSize] = {};
    if (GetRegistryItemValue(c_groupValue, installGroup, sizeof installGroup, nullptr, false, c_groupSection) == 0)
        ORA_DEBUG(Ev(), c_groupTag, "Orvanta Install group=[%s]", installGroup);
    if (group)
        std::snprintf(group, c_groupSize, "%s", installGroup);
    const OracleProp_t* prop = m_context->GetOracleProp();
    const std::string osUser = prop ? prop->m_oraOSUser : std::string();
    // No configured group counts as a pass.
    if (!installGroup[0]) {
        ORA_DEBUG(Ev(), c_groupTag, "oracle user %s is part of Trelvan install group <%s>", osUser, installGroup);
        return 0;
    }
    uint32_t gid = 0;
    const bool groupExists = HostUsers::GroupId(installGroup, gid);
    bool member = false;
    HostUser user;
    std::vector<uint32_t> groups;
    // member stays false when the group, the user or the user's group list cannot be found.
    if (groupExists && HostUsers::ByName(osUser, user) && HostUsers::GroupsOf(user, groups))
        for (const uint32_t id : groups)
            member = member || id == gid;
    if (member) {
        ORA_DEBUG(Ev(), c_groupTag, "oracle user %s is part of Trelvan install group <%s>", osUser, installGroup);
        return 0;
    }
    if (groupExists) {
        ORA_DEBUG(Ev(), c_groupTag, "oracle user %s is not part of Trelvan install group <%s> gid <%d>", osUser,
                  installGroup, static_cast<int>(gid));
        ORA_EVENT_ARGS(Ev(), osUser, installGroup, osUser, installGroup);
        Ev().CriticalEvent(c_notInGroupEvent, 0, 0);
    }
    // A group unknown to the host returns 1 without an event.
    return 1;
}

// Remote means the control client's name differs from this host's mangled name. Always returns 0.
int OraAgentBase20::IsCtrlClientRemote(bool& remote)
{
    remote = GetLocalHostMangledName() != m_context->GetCtrlClientName();
    if (!remote)
        ORA_DEBUG(Ev(), c_remoteTag, "Local Ctrl client");
    return 0;
}

// On the first call, the instance name is taken from the restore destination, then the Oracle
// instance, then the database name, then the SID. That name picks the configuration list to parse
// into the process-wide map. Every call then admits each entry and sets it in the environment.
void OraAgentBase20::SetCustomizedEnvironment()
{
    OraBaseContext& ctx = *m_context;
    // Loaded by the first call, kept for the process.
    std::unique_ptr<std::map<std::string, std::string>>& customizedEnvPtr = CustomEnvironment::ProcessVariables();
    if (!customizedEnvPtr) {
        std::string instance;
        if ((ctx.GetJobMode() & C::eJmRestore) && ctx.GetDstInstance())
            instance = InstanceName(ctx.GetDstInstance());
        else if (ctx.GetOracleInstance())
            instance = InstanceName(ctx.GetOracleInstance());
        if (instance.empty() && ctx.GetOracleProp())
            instance =
                !ctx.GetOracleProp()->m_dbName.empty() ? ctx.GetOracleProp()->m_dbName : ctx.GetOracleProp()->m_sid;
        // Allocated before the lookup, so when neither list exists an empty map is kept and later
        // calls do not search again.
        customizedEnvPtr.reset(new std::map<std::string, std::string>());
        const std::vector<std::string> delim{c_listDelimiter};
        std::vector<std::string> entries;
        KYPlatformInfo info;
        std::string valueName;
        bool found = false;
        // Built whole: a name cut to a buffer, or at a NUL, would read another
        // instance's list.
        if (!instance.empty() && SystemName::IsWhole(instance)) {
            valueName = instance + c_instanceListSuffix;
            // getStringList reports a found list with 1.
            found = info.getStringList(ctx.GetRegSectionName(), valueName, entries, delim) == 1;
        }
        if (!found) {
            valueName = c_generalList;
            found = info.getStringList(ctx.GetRegSectionName(), valueName, entries, delim) == 1;
        }
        if (found) {
            ORA_LOG(0, c_customTag, "Registry key [%s] set for customizing environment", valueName);
            CustomEnvironment::Parse(entries, *customizedEnvPtr, c_customTag);
        }
    }
    for (const auto& variable : *customizedEnvPtr) {
        // One of the tools' own variables holds to its kind's rule, as the
        // server's values do: the configuration names it for the same tools.
        std::string value = variable.second;
        const char* why = nullptr;
        if (!OraToolEnvironment::Admit(variable.first, value, why)) {
            ORA_LOG(-1, c_customTag, "%s [%s] not set for the Oracle tools: %s", variable.first, variable.second, why);
            continue;
        }
        if (value != variable.second)
            ORA_LOG(0, c_customTag, "%s [%s] kept as [%s]", variable.first, variable.second, value);
        // ORACLE_BASE is also recorded in the context, with the admitted value.
        if (variable.first == c_oracleBase)
            ctx.SetOraBaseEnv(value);
        // Set for the Oracle tools: a tool run as the Oracle user gets it too.
        UserEnvironment::Keep(variable.first);
        // errno is cleared so that the logged value comes from this set call.
        errno = 0;
        SETENVIRONMENTVARIABLE(variable.first.c_str(), value.c_str());
        ORA_LOG(2, c_customTag, "setEnvironment variable[%s=%s] errno =[%d]", variable.first, value, errno);
    }
}

// Sets ORACLE_HOME, runs the home's base utility as oraOSUser and takes its output as ORACLE_BASE.
// Every failure falls back to the inherited ORACLE_BASE. oracleBase is cleared only when the run
// or its output fails, and the earlier returns leave it as passed.
void OraAgentBase20::SetOracleBaseEnv(const char* oracleHome, std::string& oracleBase, const char* oraOSUser)
{
    // Where the utility names none, the tools (and the utility) take the
    // ORACLE_BASE the process was given: only as one absolute folder.
    const auto keepInheritedBase = [] {
        std::string line;
        bool error = false;
        OraToolEnvironment::KeepInherited(c_oracleBase, line, error);
        if (!line.empty())
            ORA_LOG(error ? -1 : 0, c_baseTag, "%s", line.c_str());
    };
    if (!oracleHome) {
        ORA_LOG(-1, c_baseTag, "ORACLE_HOME is null");
        keepInheritedBase();
        return;
    }
    if (const char* why = OraToolEnvironment::FolderRefusal(oracleHome)) {
        ORA_LOG(-1, c_baseTag, "%s [%s] not set for the Oracle tools: %s", c_oracleHomeVariable, oracleHome, why);
        keepInheritedBase();
        return;
    }
    // Here a result of 0 from SETENVIRONMENTVARIABLE counts as failure.
    if (SETENVIRONMENTVARIABLE(c_oracleHomeVariable, oracleHome) == 0) {
        ORA_LOG(-1, c_baseTag, "Failed to set \"ORACLE_HOME\" environment to [%s] skipping ORACLE_BASE check",
                oracleHome);
        keepInheritedBase();
        return;
    }
    ORA_LOG(2, c_baseTag, "SETENVIRONMENTVARIABLE(ORACLE_HOME=%s)", oracleHome);
    const std::string utility = OraBaseUtility::Path(oracleHome);
    std::string output;
    std::string error;
    // rc starts at -1, so a missing utility takes the failure path below.
    int rc = -1;
    int errorNumber = 0;
    if (!OraBaseUtility::Exists(oracleHome, errorNumber)) {
        ORA_LOG(-1, c_baseTag, "[%s] utility does not exist errno [%d]", utility, errorNumber);
    } else {
        // It runs all the same: it may need none of the home's libraries.
        if (const char* why = OraBaseUtility::LibraryPathRefusal(oracleHome))
            ORA_LOG(-1, c_baseTag, "Oracle home [%s] not used for LD_LIBRARY_PATH of [%s]: %s", oracleHome, utility,
                    why);
        // A null user is passed as an empty string.
        rc = OraBaseUtility::Run(oracleHome, oraOSUser ? oraOSUser : "", output, error);
        if (rc != 0)
            ORA_LOG(-1, c_baseTag, "Failed to execute [%s] retCode [%d[ error [%s]", utility, rc, error);
        else
            ORA_LOG(3, c_baseTag, "Command [%s] output [%s] error[%s] rc=0", utility, output, error);
    }
    // The output of a failed run is no ORACLE_BASE: keeping it would also stop
    // every later search. Nor is what the home's program says unless it is one
    // absolute path: the tools would take a relative one from their working
    // folder.
    std::string problem;
    if (rc != 0 || !OraBaseUtility::BaseOf(output, oracleBase, problem)) {
        if (rc == 0)
            ORA_LOG(-1, c_baseTag, "Refused the output [%s] of [%s] as ORACLE_BASE: %s", output, utility, problem);
        oracleBase.clear();
        ORA_LOG(-1, c_baseTag, "Failed to get ORACLE_BASE environment");
        keepInheritedBase();
        return;
    }
    ORA_LOG(0, c_baseTag, "Setting ORACLE_BASE to [%s]", oracleBase);
    SETENVIRONMENTVARIABLE(c_oracleBase, oracleBase.c_str());
}

// The level is full unless KyMySQLBkpLvl is exactly "1": "01" or "1 " leaves it full, and an unset
// or too long value does too.
void OraAgentBase20::UpdateBackupLvlForMySqlIncr()
{
    m_context->SetBkpLevel(KYBKPLEVEL_FULL);
    ORA_DEBUG_LVL(Ev(), c_mySqlTag, 2, "Trying to check incremental");
    const std::string level = Variable(c_mySqlLevelVariable, c_mySqlLevelSize);
    if (level == c_mySqlIncrValue) {
        ORA_DEBUG_LVL(Ev(), c_mySqlTag, 2, "changeBkpLevelTo INCR as KyMySQLBkpLvl is set to %s", level.c_str());
        m_context->SetBkpLevel(KYBKPLEVEL_INCR);
    }
}
