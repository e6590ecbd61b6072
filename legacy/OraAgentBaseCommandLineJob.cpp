/*
 * Runs the command-line path of the agent. It resolves the client and the instance named on the
 * command line, then joins a job started under a command id, submits a full backup request, or
 * submits a third-party restore request. RecvArgsForCommandLine looks up the client and, for
 * backup or role-less runs, tries a chain of searches that all fill one CommandLineInstance: the
 * active application, each listed type, the database name, and finally a RAC pseudo-client. The
 * `found` flag makes each search skip once an earlier one has succeeded. The results are written
 * into m_initArgs (client, fd id, app type, instance, app id), and SubmitCommandLineBackup and
 * InitializeCLRestore then read those fields. Every failure is recorded through ORA_FIRST_ERR or a
 * plain -1, and stops the caller's chain.
 */
#include "legacy/OraAgentBase.h"

#include <cstdio>
#include <cstring>
#include <exception>
#include <memory>
#include <string>

#include <unistd.h>

#include "agentshared/AgentWords.h"
#include "agentshared/CommandLineInputs.h"
#include "agentshared/ControlAgentLink.h"
#include "agentshared/ShownFirstError.h"
#include "appmgr/AdaptersBase.h"
#include "appmgr/ApplProperties.h"
#include "appmgr/ApplicationId.h"
#include "appmgr/CommandLineSubclient.h"
#include "appmgr/Instance.h"
#include "appmgr/InstanceByName.h"
#include "appmgr/KYAppType.h"
#include "appmgr/KYApplication.h"
#include "appmgr/KYClient.h"
#include "appmgr/OracleInstance.h"
#include "appmgr/RacClientInstance.h"
#include "appmgr/SAPInstance.h"
#include "common/RawEventArguments.h"
#include "common/ShownFormat.h"
#include "common/ShownText.h"
#include "context/OraBaseContext.h"
#include "event/EvEvent.h"
#include "info/KYPI_Focus.h"
#include "job/OraJobObject.h"
#include "jobmgr/DataPathOption.h"
#include "jobmgr/KYBkpJobClient.h"
#include "jobmgr/KYBkpRequest.h"
#include "jobmgr/KYRstRequest.h"
#include "oracle/OraHelpers.h"
#include "util/kycast.h"

namespace {

// Tags every debug line and first-error report from the lookups and the backup submission;
// InitializeCLRestore uses c_restoreTag instead.
const char* const c_tag = "OraAgentBase::RecvArgsForCommandLine";
const char* const c_restoreTag = "OraAgentBase::InitializeCLRestore";
using agentword::c_racDbNameVariable;
// Debug level given to the step-by-step progress messages of the backup submission.
const int c_progressLevel = 2;

// Tried in this order when the client has no active application of the name.
const KYAppType c_appTypes[] = {KY_APPTYPE_ORACLE, KY_APPTYPE_SAP_ORACLE, KY_APPTYPE_MYSQL, 0, 0};

// Filled with the instance name and then the client name when a backup submission fails.
const char* const c_submitFailure = "Failed to submit Backup Job on Oracle instance[%s] for "
                                    "client[%s].\n\tPlease make sure Storage Policy is "
                                    "configured at the instance level in fendral and Media Library is in Ready "
                                    "State.";

// F_OK asks only whether the path exists; a path under a directory that cannot be searched reports
// as missing.
bool FileExists(const std::string& path) { return ::access(path.c_str(), F_OK) == 0; }

// Copies a name into a caller's field of `size` bytes.
void CopyField(char* field, size_t size, const std::string& name)
{
    // Truncates to leave room for the terminator, so `size` must be at least 1. For example,
    // "ABCDEFGH" copied into a 5-byte field becomes "ABCD".
    const size_t fit = std::min(name.size(), size - 1);
    std::memcpy(field, name.data(), fit);
    field[fit] = '\0';
}

}  // namespace

// The query answers below 0 for a failure, 0 when an active application of that name exists, and
// anything above 0 when there is none. In that last case `found` is left untouched and the search
// by type goes on.
int OraAgentBase::FindActiveInstance(CommandLineInstance& found)
{
    uint64_t activeType = 0;
    uint64_t activeInstance = 0;
    const int answer =
        AdaptersBase().getActiveApplicationInfo(found.clientId, found.name, activeType, activeInstance, nullptr);
    ORA_DEBUG(Ev(), c_tag,
              "retCode=%d instance[%s] instanceId[%lu] for client[%s] "
              "AppType=%lu clientId=%lu",
              answer, found.name, static_cast<unsigned long>(activeInstance), m_clientHostName,
              static_cast<unsigned long>(activeType), static_cast<unsigned long>(found.clientId));
    // No active application lets the search by name go on; a query
    // that failed must not, as the name may stand for another type.
    if (answer < 0)
        return ORA_FIRST_ERR(*this, c_tag, true, "Query of the active application of instance[%s], client[%s] failed",
                             found.name, m_clientHostName);
    // Only an exact 0 marks the instance as found, with the active type and instance id taken from
    // the query.
    if (answer == 0) {
        found.found = true;
        found.appType = activeType;
        found.instanceId = static_cast<int64_t>(activeInstance);
    }
    return 0;
}

int OraAgentBase::SearchInstanceByType(InstanceByName& byName, CommandLineInstance& found)
{
    // The loop condition tests `found.found` first, so nothing is queried when FindActiveInstance
    // already matched. Otherwise it stops at the first type for which the name resolves.
    for (size_t i = 0; !found.found && i < sizeof(c_appTypes) / sizeof(c_appTypes[0]); ++i) {
        ORA_DEBUG(Ev(), c_tag, "checking for apptype %d ... for instance identification i=%d ",
                  static_cast<int>(c_appTypes[i]), static_cast<int>(i));
        int64_t id = 0;
        const int answer = byName.getInstanceId(found.clientId, c_appTypes[i], found.name, id);
        // An answer of 1 means the name is registered under this type; the id read for it becomes
        // the instance id.
        if (answer == 1) {
            found.found = true;
            found.appType = c_appTypes[i];
            found.instanceId = id;
        } else if (PropertyQueryFailed(answer)) {
            return ORA_FIRST_ERR(*this, c_tag, true,
                                 "some error occurred for instance[%s], client[%s], "
                                 "AppType=%d,\n...",
                                 found.name, m_clientHostName, static_cast<int>(c_appTypes[i]));
        } else if (answer == 0) {
            ORA_DEBUG(Ev(), c_tag,
                      "instance[%s] for clientid=[%lu], clientName[%s] was not "
                      "found for AppType=%u",
                      found.name, static_cast<unsigned long>(found.clientId), m_clientHostName,
                      static_cast<unsigned>(c_appTypes[i]));
        }
    }
    return 0;
}

// Used only when neither the active application nor the type list matched. The name is tried as
// typed, then once more in upper case; for example, "orcl" is retried as "ORCL".
int OraAgentBase::SearchInstanceByDbName(InstanceByName& byName, CommandLineInstance& found)
{
    ORA_DEBUG(Ev(), c_tag, "getInstanceIdByDBName: dbname[%s] for clientName[%s]", found.name, m_clientHostName);
    int64_t id = 0;
    int answer = byName.getInstanceIdByDBName(found.clientId, KY_APPTYPE_ORACLE, found.name, id);
    // A failed query is not asked again in upper case: another
    // instance could answer to that name.
    if (answer < 0)
        return ORA_FIRST_ERR(*this, c_tag, true, "Query of database name [%s] for client[%s] failed", found.name,
                             m_clientHostName);
    // Any non-failing answer other than 1 counts as not found and leads to the upper-case retry.
    if (answer != 1) {
        std::string upper = found.name;
        KyOracleToUpperCase(upper);
        ORA_DEBUG(Ev(), c_tag, "getInstanceIdByDBName: dbname[%s] for clientName[%s] was found", upper,
                  m_clientHostName);
        answer = byName.getInstanceIdByDBName(found.clientId, KY_APPTYPE_ORACLE, upper, id);
        if (answer < 0)
            return ORA_FIRST_ERR(*this, c_tag, true, "Query of database name [%s] for client[%s] failed", upper,
                                 m_clientHostName);
    }
    // On a match, the instance's registered name replaces the typed database name unless that
    // registered name is empty. Later steps use the replaced name: the command-id check and the
    // backup failure text.
    if (answer == 1) {
        std::string own;
        // The registered name names the command id: every channel must
        // come to the same one.
        if (OracleInstance(id).getInstanceName(own) != 0)
            return ORA_FIRST_ERR(*this, c_tag, true, "Query of the name of instance [%ld] failed",
                                 static_cast<long>(id));
        if (!own.empty())
            found.name = own;
        ORA_DEBUG(Ev(), c_tag,
                  "getInstanceIdByDBName: instance[%s] id [%ld] for "
                  "clientName[%s] was found",
                  found.name, static_cast<long>(id), m_clientHostName);
        found.found = true;
        found.appType = KY_APPTYPE_ORACLE;
        found.instanceId = id;
    }
    return 0;
}

// The last search, also reached directly when the RAC database-name variable is set. It resolves a
// RAC pseudo-client, a RAC instance and a token id from the client, m_dbid and the name.
int OraAgentBase::SearchRacInstance(CommandLineInstance& found)
{
    ORA_DEBUG(Ev(), c_tag, "Searching RAC trelvan instances now...");
    uint64_t pseudoClientId = 0;
    uint64_t racInstanceId = 0;
    int64_t tokenId = 0;
    const int answer =
        GetRacClientInstanceId(found.clientId, m_dbid, found.name, pseudoClientId, racInstanceId, tokenId);
    // A zero instance id or a zero token id counts as not found even when the query itself
    // succeeded.
    if (answer < 0 || racInstanceId == 0 || tokenId == 0) {
        // The user-facing text kept in m_failureText mentions RAC only when the RAC database-name
        // variable was given.
        if (found.racDbName.empty())
            ShownText::KeepComposed(
                m_failureText,
                [](const Shown& name, const Shown& host) {
                    return ORA_SHOWN("Oracle instance[%s] for client[%s] is  not found. Please create the Oracle "
                                     "Instance in Varnhub",
                                     name, host);
                },
                found.name, m_clientHostName);
        else
            ShownText::KeepComposed(
                m_failureText,
                [](const Shown& name, const Shown& host) {
                    return ORA_SHOWN("Oracle RAC instance[%s] for physical client[%s] is  not found. Please create "
                                     "the RAC Instance in Varnhub",
                                     name, host);
                },
                found.name, m_clientHostName);
        return ORA_FIRST_ERR(*this, c_tag, true, "instance[%s] for client[%s] was not found for AppType=%d", found.name,
                             m_clientHostName, KY_APPTYPE_ORACLE_RAC);
    }
    ORA_DEBUG(Ev(), c_tag,
              "Found RAC trelvan instances for DBName: %s DBID: %lu, "
              "psudeoclientid: %lu, trelvan-instance "
              "id: %lu ...",
              found.name, static_cast<unsigned long>(m_dbid), static_cast<unsigned long>(pseudoClientId),
              static_cast<unsigned long>(racInstanceId));
    // `found.found` is not set here. The caller does not test it after this search, so a RAC
    // result is used as it stands.
    found.appType = KY_APPTYPE_ORACLE_RAC;
    found.instanceId = static_cast<int64_t>(racInstanceId);
    // The physical client is kept as the RAC client, while the pseudo-client becomes the working
    // client. The subclient lookup and the submission failure text then refer to the
    // pseudo-client.
    m_racClientId = found.clientId;
    m_racInstTokenId = static_cast<unsigned long long>(tokenId);
    found.workingClientId = pseudoClientId;
    return 0;
}

// Acts only on SAP-on-Oracle runs that back up logs. If the data home holds the backup lock file
// but not the log lock file, the logs go with the running data backup, so m_logsBackup is cleared.
int OraAgentBase::CheckSapInlineLogs(const CommandLineInstance& found)
{
    if (found.appType == KY_APPTYPE_SAP_ORACLE && m_logsBackup) {
        std::string dataHome;
        const int homeAnswer = SAPInstance(found.instanceId).getSAPDataHome(dataHome);
        // Without the home the inline log backup would run as a job of its own.
        if (PropertyQueryFailed(homeAnswer))
            return ORA_FIRST_ERR(*this, c_tag, true, "Query of SAPDataHome of instance[%s] failed", found.name);
        // An unread or empty data home is only logged; the log flag then stays set.
        if (homeAnswer != c_propertyRead || dataHome.empty()) {
            ORA_DEBUG(Ev(), c_tag, "Failed to retrieve SAPDataHome from SAPInstance");
        } else if (FileExists(dataHome + agentword::c_sapBackupLock) &&
                   !FileExists(dataHome + agentword::c_sapLogLock)) {
            ORA_DEBUG(Ev(), c_tag, "log backup during the Data Backup ... setting logBackup=false.");
            // Because this runs before FindCommandLineSubclient, clearing the flag makes it take
            // the ordinary subclient instead of the log one. It also changes the selective online
            // type and the stream kind chosen later.
            m_logsBackup = false;
        }
    }
    return 0;
}

// Asks for the command-line subclient of the fd id, working client, type and instance. SAP types
// take the log variant while logs are being backed up.
int OraAgentBase::FindCommandLineSubclient(const CommandLineInstance& found)
{
    const uint64_t appType = found.appType;
    const int64_t instanceId = found.instanceId;
    CommandLineSubclient lookup;
    ApplicationId* appId = nullptr;
    try {
        if (m_logsBackup && (appType == KY_APPTYPE_SAP_ORACLE || appType == KY_APPTYPE_SAP_ORACLE_SAPDB))
            appId = lookup.getLogCommandLineAppId(m_initArgs.fdId, found.workingClientId, appType, instanceId, 0);
        else
            appId = lookup.getCommandLineAppId(m_initArgs.fdId, found.workingClientId, appType, instanceId, 0);
    } catch (const std::exception&) {
        // Any exception from the lookup is turned into a recorded error rather than passed on to
        // the caller.
        return ORA_FIRST_ERR(*this, c_tag, true,
                             "cmdLineSubClient.getCommandLineAppId() threw an "
                             "exception for client=[%s] "
                             "AppType=[%d] instanceId=[%d].\n",
                             m_clientHostName, static_cast<int>(appType), static_cast<int>(instanceId));
    }
    // Without its subclient the job would be registered under none.
    if (!appId)
        return ORA_FIRST_ERR(*this, c_tag, true,
                             "cmdLineSubClient.getCommandLineAppId() found no "
                             "subclient for client=[%s] "
                             "AppType=[%d] instanceId=[%d].\n",
                             m_clientHostName, static_cast<int>(appType), static_cast<int>(instanceId));
    // The subclient's id is narrowed to 32 bits into m_initArgs.appId. SubmitCommandLineBackup and
    // InitializeCLRestore rely on it.
    m_initArgs.appId = static_cast<uint32_t>(appId->getAppId());
    ORA_DEBUG(Ev(), c_tag,
              "received appId with Id=[%d] for instance[%s], client[%s], "
              "AppType=[%d]",
              static_cast<int>(m_initArgs.appId), found.name, m_clientHostName, static_cast<int>(appType));
    return 0;
}

// Joins a job started elsewhere under a command id. It sets run status 3 and asks the control
// process for the job id by name only, with no client, set or type.
int OraAgentBase::JoinCommandIdJob(const std::string& name)
{
    ORA_DEBUG(Ev(), c_tag, "So this is command id job. ");
    m_runStatus = 3;
    m_initArgs.jobId = GetJobIdFromControlProc(name.c_str(), nullptr, nullptr, nullptr, nullptr, 0);
    // A job id of 0 or less is no job: the run would register under it.
    if (m_initArgs.jobId <= 0) {
        ORA_DEBUG(Ev(), c_tag, "Failed to get job id from Control proc ");
        // This failure is only logged, not recorded as a first error; the caller still gets -1.
        return -1;
    }
    // The token is fetched only after a job id above 0 was received.
    GetJobTokenFromControlProc(m_jmToken);
    return 0;
}

// Returns 0 when the run may go on. Only backup and role-less runs resolve an instance and
// subclient; other roles stop after the client lookup with those fields cleared.
int OraAgentBase::RecvArgsForCommandLine(const char* dbName)
{
    CommandLineInstance found;
    // The caller's buffer is only read: every rename happens in this text.
    found.name = dbName ? dbName : "";
    ORA_DEBUG(Ev(), c_tag, "Retrieving information from Varnhub: Client=[%s] Instance=[%s].\n", m_clientHostName,
              found.name);
    // Command-line runs ask for a single stream.
    m_initArgs.streams = 1;

    KYClient client(m_clientHostName, true, 0);
    const int looked = client.lookup();
    uint64_t fendralId = 0;
    // Any of the three reads failing stops the run. The reported value is the lookup's own answer,
    // or -1 when the lookup succeeded but an id could not be read.
    if (looked != 0 || client.getClientId(found.clientId) != 0 || client.getFendralId(fendralId) != 0)
        return ORA_FIRST_ERR(*this, c_tag, true, "Error: client.lookup() returned retVal=%ld for client=[%s]",
                             static_cast<long>(looked != 0 ? looked : -1), m_clientHostName);
    m_initArgs.clientId = static_cast<uint32_t>(found.clientId);
    m_initArgs.fdId = static_cast<uint32_t>(fendralId);
    // The working client starts as the physical client; only SearchRacInstance replaces it, with a
    // pseudo-client.
    found.workingClientId = found.clientId;

    // A run without a role submits a backup below: it needs its instance and
    // subclient as much as a backup does.
    if (m_backup == c_roleBackup || m_backup == 0) {
        // When the RAC database-name variable is set, the active, by-type and by-name searches are
        // all skipped, and the RAC search below runs at once.
        found.racNamed = cmdline::ReadEnvValue(c_racDbNameVariable, found.racDbName, agentword::c_valueBufferSize);
        if (found.racNamed)
            ORA_DEBUG(Ev(), c_tag, "%s=[%s].", c_racDbNameVariable, found.racDbName);
        else if (FindActiveInstance(found) != 0)
            return -1;
        // One name-lookup object serves both the by-type and the by-database-name searches.
        InstanceByName byName;
        if (!found.racNamed && SearchInstanceByType(byName, found) != 0)
            return -1;
        if (!found.racNamed && !found.found && SearchInstanceByDbName(byName, found) != 0)
            return -1;
        if (!found.found && SearchRacInstance(found) != 0)
            return -1;
        // Type and instance are narrowed to 32 bits here, before the SAP log check and the
        // subclient lookup read the CommandLineInstance itself.
        m_initArgs.appType = static_cast<uint32_t>(found.appType);
        m_initArgs.instanceId = static_cast<uint32_t>(found.instanceId);
        if (CheckSapInlineLogs(found) != 0 || FindCommandLineSubclient(found) != 0)
            return -1;
    } else {
        // For restore and other roles, the zeros here let InitializeCLRestore fall back to its
        // Oracle defaults and read no subclient.
        m_initArgs.appType = 0;
        m_initArgs.instanceId = 0;
        m_initArgs.appId = 0;
    }

    if (m_backup == c_roleRestore) {
        ORA_DEBUG(Ev(), c_tag, "InitializeCLRestore() will be invoked soon.");
        return 0;
    }
    // Any other non-zero role (the cross-check run) needs only the client ids gathered above.
    if (m_backup != 0 && m_backup != c_roleBackup) {
        ORA_DEBUG(Ev(), c_tag, "CrossCheck init succeeded.");
        return 0;
    }

    // MySQL runs never take the command-id path. For the rest, a 0 from GetCommandId on the
    // resolved name means the job already exists, so this run joins it instead of submitting one.
    if (m_initArgs.appType != KY_APPTYPE_MYSQL && GetCommandId(found.name.c_str()) == 0)
        return JoinCommandIdJob(found.name);
    return SubmitCommandLineBackup(found.name, found.workingClientId);
}

int OraAgentBase::SubmitCommandLineBackup(const std::string& name, uint64_t workingClientId)
{
    // Builds the "fd:app" text the application is initialised from; for example, fd id 2 and app
    // id 15 give "2:15".
    std::snprintf(m_appIdText, sizeof(m_appIdText), "%d:%d", static_cast<int>(m_initArgs.fdId),
                  static_cast<int>(m_initArgs.appId));
    ORA_DEBUG_LVL(Ev(), c_tag, c_progressLevel, "app.init for fendralAppId=%s ...", m_appIdText);
    KYApplication application;
    if (!application.init(m_appIdText))
        return ORA_FIRST_ERR(*this, c_tag, true, "app.init for fendralAppId=%s failed", m_appIdText);
    ORA_DEBUG_LVL(Ev(), c_tag, c_progressLevel, "app.init for fendralAppId=%s succeeded", m_appIdText);
    ORA_DEBUG_LVL(Ev(), c_tag, c_progressLevel, "KYBkgRequest.init for appId=%d ...",
                  static_cast<int>(m_initArgs.appId));

    KYBkpRequest request;
    // Only SAP-on-Oracle requests get a selective online type, and only when it comes out non-zero
    // from the data and log flags; otherwise the request keeps its default.
    if (m_initArgs.appType == KY_APPTYPE_SAP_ORACLE) {
        const int mType = cmdline::SelectiveOnlineType(KY_APPTYPE_SAP_ORACLE, m_dataBackup, m_logsBackup);
        if (mType != 0) {
            request.RequestInfo().setMType(mType);
            ORA_DEBUG(Ev(), c_tag, "Part of Selective Online Full Job");
        }
    }
    // Each following step fails the whole submission: request init, a full backup level, target
    // copy, the data path file, and the submission itself.
    if (!request.init(m_initArgs.serverName, application, cmdline::c_requestValue, cmdline::c_initiatedFrom, 0,
                      cmdline::c_platformType))
        return ORA_FIRST_ERR(*this, c_tag, true, "KYBkgRequest.init for fendralAppId=%s failed", m_appIdText);
    ORA_DEBUG_LVL(Ev(), c_tag, c_progressLevel, "KYBkgRequest.init for fendralAppId=%s succeeded", m_appIdText);
    if (!request.RequestInfo().setBkpLevel(KYBKPLEVEL_FULL))
        return ORA_FIRST_ERR(*this, c_tag, true, "Error in setting the backup level for fendralAppId=%s failed",
                             m_appIdText);
    ORA_DEBUG_LVL(Ev(), c_tag, c_progressLevel, "Setting the backup level(FULL) for fendralAppId=%s succeeded",
                  m_appIdText);
    if (!request.RequestInfo().addTargetCopy(cmdline::c_targetCopy))
        return ORA_FIRST_ERR(*this, c_tag, true, "Error in adding target copy(1) for fendralAppId=%s failed",
                             m_appIdText);
    ORA_DEBUG_LVL(Ev(), c_tag, c_progressLevel, "Adding target copy(1) for fendralAppId=%s succeeded", m_appIdText);

    DataPathOption dataPath;
    // A named file that cannot be read would send the job to another data path.
    if (ParseMediaParamsInputFile(&dataPath, m_dataPathOption.m_mediaParamFile) != 0)
        return ORA_FIRST_ERR(*this, c_tag, true, "Media parameters file [%s] could not be read for fendralAppId=%s",
                             m_dataPathOption.m_mediaParamFile, m_appIdText);
    // Data path options are attached only when the media parameters file yielded a valid set.
    if (dataPath.m_valid) {
        ORA_DEBUG(Ev(), c_tag, "Setting Datapath options");
        request.setDataPathOption(dataPath);
    }

    ORA_DEBUG_LVL(Ev(), c_tag, c_progressLevel, "Submitting the request for fendralAppId=%s ...", m_appIdText);
    // A submission that reports success but returns job id 0 is treated as a failure. The message
    // names the working client, which is the pseudo-client for RAC; the result of reading its name
    // is not checked.
    if (!request.submit() || request.getJobID() == 0) {
        std::string clientName;
        KYClient(workingClientId).getClientName(clientName);
        const Shown failure = ShownText::KeepComposed(
            m_failureText,
            [](const Shown& instance, const Shown& client) { return ORA_SHOWN(c_submitFailure, instance, client); },
            name, clientName);
        return ORA_FIRST_ERR(*this, c_tag, true, "Error in submitting the request for fendralAppId=%s lasterr=%s",
                             m_appIdText, failure);
    }
    // A token cut short would not be the job's: none is taken instead.
    if (request.getJobToken().size() >= sizeof(m_jmToken))
        return ORA_FIRST_ERR(*this, c_tag, true, "The job-manager token of job %lld does not fit %zu characters",
                             kycast::lld(request.getJobID()), sizeof(m_jmToken) - 1);
    // The job id is stored only after the token has been checked, so m_initArgs never holds a job
    // without its token.
    m_initArgs.jobId = request.getJobID();
    CopyField(m_jmToken, sizeof(m_jmToken), request.getJobToken());
    ORA_DEBUG_LVL(Ev(), c_tag, c_progressLevel, "Submitting the request for fendralAppId=%s succeeded", m_appIdText);
    ORA_DEBUG_LVL(Ev(), c_tag, c_progressLevel, "request.info.getJobID() returned jobID =[%lld]", m_initArgs.jobId);
    ORA_DEBUG_LVL(Ev(), c_tag, c_progressLevel, "request.getJobToken() returned jmToken =[%s]",
                  agentword::c_hiddenToken);

    // Roles other than backup returned earlier, so this branch is an explicit backup run, which
    // stops after submission. Only a role-less run becomes a backup here and registers with the
    // job manager itself.
    if (m_backup != 0)
        return 0;
    m_backup = c_roleBackup;
    ORA_DEBUG(Ev(), c_tag, "going to initialize with jobmgr");
    std::unique_ptr<OraJobObject> job(new OraJobObject(OraBaseContext::eJmBackup, m_event, m_debug));
    // A job object that failed to build returns -1 without recording a first error.
    if (!job->HasCreated())
        return -1;
    // Registers with the job manager using the server, the new job id, the platform type and the
    // token just stored.
    if (!job->init(m_initArgs.serverName, m_initArgs.jobId, cmdline::c_platformType, m_jmToken, 1, false))
        return ORA_FIRST_ERR(*this, c_tag, true, "failed to init with JM");
    // The stream request's last value has no meaning for a job that has no
    // RAC instance yet: 0.
    if (!job->allocateAdditionalStreams(1, m_logsBackup ? cmdline::c_streamKindLogs : cmdline::c_streamKindData, true,
                                        0, 0))
        return ORA_FIRST_ERR(*this, c_tag, true, "m_jobObject->allocateStreams [%lld] failed", m_initArgs.jobId);
    return 0;
}

// Sets up a command-line restore, either by joining a command-id job or by submitting a
// third-party restore request. It reads the source from the subclient in m_initArgs and uses this
// client as destination.
int OraAgentBase::InitializeCLRestore()
{
    // An empty client name is filled from the focus client before being copied, truncated, into
    // the fixed-size destination field.
    if (!m_clientName[0])
        CopyField(m_clientName, sizeof(m_clientName), KYPI_Focus::getFocusClientName(true));
    char dstClient[ControlAgentLink::c_clientFieldSize] = {};
    CopyField(dstClient, sizeof(dstClient), m_clientName);
    const std::string backupSet = DefaultBackupSetName;
    // A type of 0, which RecvArgsForCommandLine sets for restore runs, is treated as Oracle.
    const KYAppType appType = m_initArgs.appType != 0 ? m_initArgs.appType : KY_APPTYPE_ORACLE;

    ApplicationId appId(m_initArgs.fdId, m_initArgs.appId);
    KYClient* client = appId.getClient();
    Instance* instance = appId.getInstance();
    // A run without a subclient names no source; one whose subclient's client
    // or instance cannot be had would restore from a source it did not name.
    if (m_initArgs.appId != 0 && (!client || !instance))
        return ORA_FIRST_ERR(*this, c_restoreTag, true, "The %s of fendralAppId=%u:%u could not be read",
                             client ? "instance" : "client", m_initArgs.fdId, m_initArgs.appId);
    std::string dbName;
    // Without an instance, dbName stays empty and m_initArgs.instanceId keeps its earlier value.
    if (instance) {
        int64_t instanceId = 0;
        if (instance->getInstanceName(dbName) != 0 || instance->getInstanceId(instanceId) != 0)
            return ORA_FIRST_ERR(*this, c_restoreTag, true, "The instance of fendralAppId=%u:%u could not be read",
                                 m_initArgs.fdId, m_initArgs.appId);
        m_initArgs.instanceId = static_cast<uint32_t>(instanceId);
    }
    uint64_t clientId = 0;
    if (client && client->getClientId(clientId) != 0)
        return ORA_FIRST_ERR(*this, c_restoreTag, true, "The client of fendralAppId=%u:%u could not be read",
                             m_initArgs.fdId, m_initArgs.appId);
    // A restore resets the RAC client to 0 and the RAC token id to 1, whatever an earlier lookup
    // stored.
    m_racClientId = 0;
    m_racInstTokenId = 1;

    std::string srcClient;
    std::string srcHost;
    if (client) {
        if (client->getShortName(srcClient) != 0)
            return ORA_FIRST_ERR(*this, c_restoreTag, true, "KYClient::getShortName failed for ClientId =%d",
                                 static_cast<int>(clientId));
        // Both names are cut to the control field size less one; with a field of 32 bytes, 31
        // characters are kept.
        srcClient = srcClient.substr(0, ControlAgentLink::c_clientFieldSize - 1);
        if (client->getNetworkHostname(srcHost) != 0)
            return ORA_FIRST_ERR(*this, c_restoreTag, true,
                                 "KYClient::getNetworkHostName for the "
                                 "srcClientName=[%s] could not be retrieved.",
                                 srcClient);
        srcHost = srcHost.substr(0, ControlAgentLink::c_clientFieldSize - 1);
    }
    ORA_DEBUG(Ev(), c_restoreTag,
              "Found dbName=[%s] and sourceClientName=[%s] "
              "srcClientHostName=[%s] destClientName=[%s] "
              "destClientHostName=[%s]",
              dbName, srcClient, srcHost, dstClient, m_clientHostName);

    // The command-id check uses the instance's database name, which is empty when no subclient was
    // given. The control process is asked by m_commandID together with source, destination, backup
    // set and type.
    if (appType != KY_APPTYPE_MYSQL && GetCommandId(dbName.c_str()) == 0) {
        ORA_DEBUG(Ev(), c_restoreTag, "Marking this as command id job(eRUN_EM).");
        // Run status 3 marks a command-id job, as in JoinCommandIdJob.
        m_runStatus = 3;
        m_initArgs.jobId = GetJobIdFromControlProc(m_commandID, srcClient.c_str(), dstClient, dbName.c_str(),
                                                   backupSet.c_str(), appType);
        // A job id of 0 or less is no job: the run would register under it.
        if (m_initArgs.jobId <= 0)
            return ORA_FIRST_ERR(*this, c_restoreTag, true, "Failed to get job id from control proc ");
        ORA_DEBUG(Ev(), c_restoreTag, "Recvd jobID =[%lld] from control proc ", m_initArgs.jobId);
        return 0;
    }

    // The request uses a default instance name chosen by type, not the database name read above.
    const std::string instanceName =
        appType == KY_APPTYPE_SAP_ORACLE ? DefaultSAPInstanceName : DefaultOracleInstanceName;
    const std::string server = m_initArgs.serverName;
    KYRstRequest request;
    if (!request.initThirdParty2(server, srcClient, dstClient, instanceName, backupSet, appType, false))
        return ORA_FIRST_ERR(*this, c_restoreTag, true,
                             "request.initThirdParty2() failed for Server=[%s] "
                             "SourceClientName=[%s] "
                             "DestClientName=[%s] Instance=[%s] bkpSet=[%s] AppType=[%d]",
                             server, srcClient, dstClient, instanceName, backupSet, static_cast<int>(appType));
    ORA_DEBUG(Ev(), c_restoreTag,
              "request.initThirdParty2() succeeded for Server=[%s] "
              "SourceClientHostName=[%s] SourceClientName=[%s] "
              "DestClientHostName=[%s] DestClientName=[%s] Instance=[%s] "
              "bkpSet=[%s] AppType=[%d]",
              server, srcHost, srcClient, m_clientHostName, dstClient, instanceName, backupSet,
              static_cast<int>(appType));

    DataPathOption dataPath;
    if (ParseMediaParamsInputFile(&dataPath, m_dataPathOption.m_mediaParamFile) != 0)
        return ORA_FIRST_ERR(*this, c_restoreTag, true, "Media parameters file [%s] could not be read for Server=[%s]",
                             m_dataPathOption.m_mediaParamFile, server);
    if (dataPath.m_valid) {
        ORA_DEBUG(Ev(), c_restoreTag, "Setting Datapath options");
        request.setDataPathOption(dataPath);
    }
    ORA_DEBUG(Ev(), c_restoreTag, "Sending Third-party Restore Request to server...");
    if (!request.submit()) {
        // The submission error is first checked for data-path causes, and only then recorded.
        CheckForDataPathRelatedErrors(request.getLastError(), request.getLastErrorStr());
        return ORA_FIRST_ERR(*this, c_restoreTag, true,
                             "request.submit() failed for Server=[%s] "
                             "SourceClientName=[%s] SourceClientHostName=[%s] "
                             "DestClientName=[%s] DestClientHostName=[%s] "
                             "Instance=[%s] bkpSet=[%s] AppType=[%d]",
                             server, srcClient, srcHost, dstClient, m_clientHostName, instanceName, backupSet,
                             static_cast<int>(appType));
    }
    m_initArgs.jobId = request.getJobID();
    // A job id of 0 after a successful submission is still treated as a failure.
    if (m_initArgs.jobId == 0)
        return ORA_FIRST_ERR(*this, c_restoreTag, true, "request object failed to return correct jobID");
    ORA_DEBUG(Ev(), c_restoreTag, "request.getJobID() returned jobID =[%lld]", m_initArgs.jobId);
    return 0;
}
