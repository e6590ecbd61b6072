/*
 * Prepares a command-line job before it runs: it resolves the client and the Oracle,
 * SAP-for-Oracle, MySQL or RAC instance the job names, finds the command-line subclient, and then
 * either joins the job the control process holds under a command id or submits a new backup
 * request. RecvArgsForCommandLine calls the helpers in order, and they share a
 * CommandLineJobValues record whose found flag stops later searches once an instance is known.
 * Each helper stores what it learns in the context, so later steps read what earlier ones wrote.
 * Failures return nonzero, most through ORA_FIRST_ERR.
 */
#include "agent/OraAgentBase20.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <exception>
#include <memory>
#include <string>

#include "agentshared/AgentWords.h"
#include "agentshared/CommandLineInputs.h"
#include "agentshared/ControlAgentLink.h"
#include "agentshared/ShownFirstError.h"
#include "appmgr/ApplProperties.h"
#include "appmgr/ApplicationId.h"
#include "appmgr/CommandLineSubclient.h"
#include "appmgr/Instance.h"
#include "appmgr/InstanceByName.h"
#include "appmgr/KYAppType.h"
#include "appmgr/KYApplication.h"
#include "appmgr/KYClient.h"
#include "appmgr/RacClientInstance.h"
#include "common/LogWriter.h"
#include "common/RawEventArguments.h"
#include "common/ShownFormat.h"
#include "common/ShownText.h"
#include "event/EvEvent.h"
#include "job/OraJobObject.h"
#include "jobmgr/DataPathOption.h"
#include "jobmgr/KYBkpJobClient.h"
#include "jobmgr/KYBkpRequest.h"
#include "oracle/OraHelpers.h"
#include "tav/TavDBAgentsCommonUtils.h"
#include "util/KyEnvironment.h"
#include "util/kycast.h"

namespace {

const char* const c_tag = "::RecvArgsForCommandLine";
const char* const c_signature = "int OraAgentBase20::RecvArgsForCommandLine(const char*)";
using agentword::c_racDbNameVariable;
// Used when the context carries no fendral id.
const long c_defaultFendralId = 2;
// Search order for name lookup; SearchInstanceByName indexes its ids and have arrays the same way:
// 0 Oracle, 1 SAP-for-Oracle, 2 MySQL.
const KYAppType c_oraTypes[] = {KY_APPTYPE_ORACLE, KY_APPTYPE_SAP_ORACLE, KY_APPTYPE_MYSQL};

typedef OraBaseContext C;

}  // namespace

int OraAgentBase20::FindInstanceBySubclient(CommandLineJobValues& job)
{
    C& ctx = *m_context;
    ApplicationId appId(job.fendralId, ctx.GetSubclientId());
    Instance* instance = appId.getInstance();
    // A subclient whose instance cannot be had is looked for by name
    // below; once it is had, its type and client must be read too.
    if (instance && instance->getInstanceId(job.instanceId) == 0) {
        ctx.SetInstanceId(static_cast<long>(job.instanceId));
        uint64_t appType = 0;
        if (appId.getAppType(appType) != 0)
            return ORA_FIRST_ERR(*this, c_tag, true, "Query of the application type of appid [%lu:%lu] failed",
                                 static_cast<unsigned long>(job.fendralId),
                                 static_cast<unsigned long>(ctx.GetSubclientId()));
        // The 64-bit type is cut to 32 bits before it becomes a KYAppType.
        ctx.SetAppType(static_cast<KYAppType>(static_cast<uint32_t>(appType)));
        KYClient* client = appId.getClient();
        if (!client || client->getClientId(job.clientId) != 0)
            return ORA_FIRST_ERR(*this, c_tag, true, "Query of the client of appid [%lu:%lu] failed",
                                 static_cast<unsigned long>(job.fendralId),
                                 static_cast<unsigned long>(ctx.GetSubclientId()));
        job.found = true;
    } else {
        // A missing instance is only logged: the call returns 0 with found still false, so the
        // caller goes on to the name lookups.
        ORA_LOG(-1, c_signature, "AppMgr lookup failed for appid [%lu:%lu}", static_cast<unsigned long>(job.fendralId),
                static_cast<unsigned long>(ctx.GetSubclientId()));
    }
    return 0;
}

// Resolves the client id from the context's client name, for jobs the subclient did not resolve.
int OraAgentBase20::FindClientByName(CommandLineJobValues& job)
{
    C& ctx = *m_context;
    KYClient client(ctx.GetClientName(), false, 0);
    const int answer = client.lookup();
    if (answer != 0)
        return ORA_FIRST_ERR(*this, c_tag, true, "Error: client.lookup() returned retVal=%ld for client=[%s]",
                             static_cast<long>(answer), ctx.GetClientName());
    if (client.getClientId(job.clientId) != 0)
        return ORA_FIRST_ERR(*this, c_tag, true, "Query of the client id of client=[%s] failed", ctx.GetClientName());
    return 0;
}

int OraAgentBase20::SearchInstanceByName(CommandLineJobValues& job)
{
    C& ctx = *m_context;
    int64_t ids[3] = {0, 0, 0};
    bool have[3] = {false, false, false};
    InstanceByName byName;
    // For each type: the instance name, then the DB name as given, then the DB name upper-cased;
    // an answer of 1 records the id.
    for (size_t i = 0; i < 3; ++i) {
        int64_t id = 0;
        // Only a name that is not found is asked again another way: a
        // failed query could hide an instance that the next way would
        // miss, and another instance would be taken.
        int answer = byName.getInstanceId(job.clientId, c_oraTypes[i], job.name, id);
        if (answer == 0)
            answer = byName.getInstanceIdByDBName(job.clientId, c_oraTypes[i], job.name, id);
        if (answer == 0) {
            std::string upper = job.name;
            KyOracleToUpperCase(upper);
            answer = byName.getInstanceIdByDBName(job.clientId, c_oraTypes[i], upper, id);
        }
        if (PropertyQueryFailed(answer))
            return ORA_FIRST_ERR(*this, c_tag, true, "Error occurred for instance[%s], client[%s], AppType=%d",
                                 job.argName, job.clientHost, c_oraTypes[i]);
        if (answer == 1) {
            ids[i] = id;
            have[i] = true;
        }
    }
    // Zero means no type matched and the job stays unfound for the RAC search.
    KYAppType chosen = 0;
    // When Oracle and SAP-for-Oracle both match, the SAP check on the SAP instance picks: 1 SAP, 0
    // Oracle, negative fails. Otherwise the first type present in the order Oracle, SAP, MySQL
    // wins.
    if (have[0] && have[1]) {
        const int sap = isSAPOracleThirdPartyJob(static_cast<unsigned long long>(ids[1]));
        if (sap < 0)
            return ORA_FIRST_ERR(*this, c_tag, true, "SAP data home of instance[%s] could not be read", job.argName);
        chosen = sap == 1 ? KY_APPTYPE_SAP_ORACLE : KY_APPTYPE_ORACLE;
    } else if (have[0])
        chosen = KY_APPTYPE_ORACLE;
    else if (have[1])
        chosen = KY_APPTYPE_SAP_ORACLE;
    else if (have[2])
        chosen = KY_APPTYPE_MYSQL;
    if (chosen != 0) {
        job.found = true;
        // Maps the chosen type back to its slot in ids, the same order as c_oraTypes.
        job.instanceId = ids[chosen == KY_APPTYPE_ORACLE ? 0 : chosen == KY_APPTYPE_SAP_ORACLE ? 1 : 2];
        ctx.SetAppType(chosen);
        std::string registered;
        // The registered name names the command id and the control
        // agent's service: every channel must come to the same one.
        if (Instance(job.instanceId).getInstanceName(registered) != 0)
            return ORA_FIRST_ERR(*this, c_tag, true, "Query of the name of instance [%lld] failed",
                                 kycast::lld(job.instanceId));
        job.name = registered;
    }
    return 0;
}

// Looks the name up as a RAC instance under the physical client and the context's DBID; success
// keeps the physical client and token in the context and swaps the job's client for the pseudo
// client.
int OraAgentBase20::SearchRacInstance(CommandLineJobValues& job)
{
    C& ctx = *m_context;
    uint64_t pseudoClientId = 0;
    uint64_t racInstanceId = 0;
    const int answer =
        GetRacClientInstanceId(job.clientId, ctx.GetDBID(), job.name, pseudoClientId, racInstanceId, job.racTokenId);
    // A negative answer, or a zero instance or token id, all mean not found.
    if (answer < 0 || racInstanceId == 0 || job.racTokenId == 0) {
        // The message kept for the user names a RAC instance only when the RAC database name was
        // set in the environment.
        if (job.racNamed)
            ShownText::KeepComposed(
                m_lastErr,
                [](const Shown& name, const Shown& host) {
                    return ORA_SHOWN("Oracle RAC instance[%s] for physical client[%s] is  not found. Please create "
                                     "the RAC Instance in Varnhub",
                                     name, host);
                },
                job.argName, job.clientHost);
        else
            ShownText::KeepComposed(
                m_lastErr,
                [](const Shown& name, const Shown& host) {
                    return ORA_SHOWN("Oracle instance[%s] for client[%s] is  not found. Please create the Oracle "
                                     "Instance in Varnhub",
                                     name, host);
                },
                job.argName, job.clientHost);
        return ORA_FIRST_ERR(*this, c_tag, true, "instance[%s] for client[%s] was not found for AppType=%d",
                             job.argName, job.clientHost, KY_APPTYPE_ORACLE_RAC);
    }
    ctx.SetAppType(KY_APPTYPE_ORACLE_RAC);
    ctx.SetRacClientId(static_cast<unsigned long>(job.clientId));
    ctx.SetRacInstTokenId(static_cast<unsigned long>(job.racTokenId));
    // From here job.clientId is the pseudo client, which the subclient lookup and the submit use.
    job.clientId = pseudoClientId;
    job.instanceId = static_cast<int64_t>(racInstanceId);
    return 0;
}

int OraAgentBase20::CheckSapInlineLogs(const CommandLineJobValues& job, unsigned long long& mode)
{
    C& ctx = *m_context;
    // Only a SAP-for-Oracle log backup can be the inline one; the check answers
    // "no" for every other job without looking.
    if (ctx.GetAppType() == KY_APPTYPE_SAP_ORACLE && (mode & C::eJmLogsPhase)) {
        const int inlineLogs = IsSAPInlineLogsBackup(job.argName.c_str());
        if (inlineLogs < 0)
            return ORA_FIRST_ERR(*this, c_tag, true, "SAP data home of instance[%s] could not be read", job.argName);
        if (inlineLogs == 1) {
            // An inline log backup drops the logs-phase bit from the context and from the caller's
            // mode, so the regular subclient is chosen and a data stream is asked for.
            ctx.SetJobMode(ctx.GetJobMode() & ~static_cast<unsigned long long>(C::eJmLogsPhase));
            mode = ctx.GetJobMode();
        }
    }
    return 0;
}

int OraAgentBase20::FindCommandLineSubclient(const CommandLineJobValues& job, unsigned long long mode)
{
    C& ctx = *m_context;
    CommandLineSubclient lookup;
    ApplicationId* appId = nullptr;
    const KYAppType type = ctx.GetAppType();
    try {
        // SAP log phases take the log command-line subclient; every other job takes the regular
        // one.
        if ((mode & C::eJmLogsPhase) && (type == KY_APPTYPE_SAP_ORACLE || type == KY_APPTYPE_SAP_ORACLE_SAPDB))
            appId = lookup.getLogCommandLineAppId(job.fendralId, job.clientId, static_cast<uint64_t>(type),
                                                  job.instanceId, 0);
        else
            appId =
                lookup.getCommandLineAppId(job.fendralId, job.clientId, static_cast<uint64_t>(type), job.instanceId, 0);
    } catch (const std::exception&) {
        return ORA_FIRST_ERR(*this, c_tag, true,
                             "cmdLineSubClient.getCommandLineAppId() threw an exception for client=[%s] "
                             "AppType=[%d] instanceId=[%d].\n",
                             job.clientHost, static_cast<int>(type), static_cast<int>(job.instanceId));
    }
    // A null result sets subclient 0 rather than failing.
    ctx.SetSubclientId(appId ? static_cast<long>(appId->getAppId()) : 0);
    return 0;
}

int OraAgentBase20::JoinCommandIdJob(const std::string& name)
{
    C& ctx = *m_context;
    // The command-id status is set before asking, whatever the answer.
    ctx.SetRunStatus(eRunStatusCommandId);
    const long long jobId = GetJobIdFromControlProc(name.c_str(), nullptr, nullptr, nullptr, nullptr, 0);
    // The id is stored even when it is 0 or negative.
    ctx.SetJobId(jobId);
    // A job id of 0 or less is no job: the run would register under it.
    if (jobId <= 0)
        return -1;
    char token[ControlAgentLink::c_jobTokenSize] = {};
    GetJobTokenFromControlProc(token);
    ctx.SetJMToken(token);
    return 0;
}

int OraAgentBase20::SubmitCommandLineBackup(const CommandLineJobValues& job, unsigned long long mode)
{
    C& ctx = *m_context;
    // Reads as fendral id, colon, subclient id, for example 2:15, and names the application in
    // init and every error below.
    std::snprintf(m_fendralAppId, sizeof(m_fendralAppId), "%ld:%ld", job.fendralId, ctx.GetSubclientId());
    KYApplication application;
    if (!application.init(m_fendralAppId))
        return ORA_FIRST_ERR(*this, c_tag, true, "app.init for fendralAppId=%s failed", m_fendralAppId);
    KYBkpRequest request;
    // Only SAP-for-Oracle sets a media type, chosen from the mode.
    if (ctx.GetAppType() == KY_APPTYPE_SAP_ORACLE)
        request.RequestInfo().setMType(cmdline::SelectiveOnlineType(ctx.GetAppType(), mode));
    if (!request.init(ctx.GetVHName(), application, cmdline::c_requestValue, cmdline::c_initiatedFrom, 0,
                      cmdline::c_platformType))
        return ORA_FIRST_ERR(*this, c_tag, true, "KYBkgRequest.init for fendralAppId=%s failed", m_fendralAppId);
    // Full level unless MySQL, whose level is updated for incrementals and read back from the
    // context.
    int level = KYBKPLEVEL_FULL;
    if (ctx.GetAppType() == KY_APPTYPE_MYSQL) {
        UpdateBackupLvlForMySqlIncr();
        level = ctx.GetBkpLevel();
    }
    if (!request.RequestInfo().setBkpLevel(level))
        return ORA_FIRST_ERR(*this, c_tag, true, "Error in setting the backup level for fendralAppId=%s failed",
                             m_fendralAppId);
    if (!request.RequestInfo().addTargetCopy(cmdline::c_targetCopy))
        return ORA_FIRST_ERR(*this, c_tag, true, "Error in adding target copy(1) for fendralAppId=%s failed",
                             m_fendralAppId);

    DataPathOption dataPath;
    std::string token;
    std::string unread;
    // On failure `unread` names the input that could not be read and heads the error.
    if (!cmdline::ReadRequestInputs(m_event, m_dataPath.m_mediaParamFile, ctx.GetVHName(), dataPath, token, unread))
        return ORA_FIRST_ERR(*this, c_tag, true, "%s for fendralAppId=%s", unread.c_str(), m_fendralAppId);
    if (dataPath.m_valid)
        request.setDataPathOption(dataPath);
    if (!token.empty())
        request.setUserToken(token);

    // A submit that reports success but gives job id 0 is treated as a failure.
    if (!request.submit() || request.getJobID() == 0) {
        std::string clientName;
        KYClient(job.clientId).getClientName(clientName);
        std::string errorText;
        TavDBAgentsCommonUtils::CheckThirdPartyJobSubmitErrors(m_event, request.getLastError(), errorText);
        // A long refusal is cut, not the agent's own words behind it.
        const Shown refused = ShownText::KeepComposed(
            m_lastErr,
            [](const Shown& text, const Shown& name, const Shown& client) {
                return ORA_SHOWN("%s - Failed to submit Backup Job on Oracle instance[%s] for client[%s]", text, name,
                                 client);
            },
            errorText, job.argName, clientName);
        return ORA_FIRST_ERR(*this, c_tag, true, "LastErr=[%s] fendralAppId=%s", refused, m_fendralAppId);
    }
    ctx.SetJobId(request.getJobID());
    ctx.SetJMToken(request.getJobToken());

    // Only a mode with none of backup, restore or cross-check builds a job object here: the backup
    // bit is added and one stream of the log or data kind is allocated with the RAC token id.
    if (!(mode & (C::eJmBackup | C::eJmRestore | C::eJmCrossCheck))) {
        ctx.AddJobMode(C::eJmBackup);
        std::unique_ptr<OraJobObject> jobObject(new OraJobObject(ctx.GetJobMode(), m_event, m_debug));
        if (!jobObject->HasCreated())
            return -1;
        if (!jobObject->init(ctx.GetVHName().c_str(), request.getJobID(), cmdline::c_platformType,
                             ctx.GetJMToken().c_str(), 1, false))
            return ORA_FIRST_ERR(*this, c_tag, true, "failed to init with JM");
        if (!jobObject->allocateAdditionalStreams(
                1, (mode & C::eJmLogsPhase) ? cmdline::c_streamKindLogs : cmdline::c_streamKindData, true, 0,
                static_cast<int32_t>(job.racTokenId)))
            return ORA_FIRST_ERR(*this, c_tag, true, "m_jobObject->allocateStreams [%lld] failed",
                                 kycast::lld(request.getJobID()));
    }
    return 0;
}

int OraAgentBase20::RecvArgsForCommandLine(const char* dbName)
{
    if (!m_context)
        return ORA_FIRST_ERR(*this, c_tag, true, "No context for the command-line job");
    C& ctx = *m_context;
    CommandLineJobValues job;
    job.argName = dbName ? dbName : "";
    unsigned long long mode = ctx.GetJobMode();
    // OSC log backups to disk skip all of this and succeed.
    if ((mode & C::eJmOscDiskBackup) && (mode & C::eJmLogsPhase)) {
        ORA_LOG(0, c_signature, "Skipping command line args for OSC log backup to disk");
        return 0;
    }
    ctx.SetStreams(1);
    job.fendralId = ctx.GetFendralId() != 0 ? ctx.GetFendralId() : c_defaultFendralId;
    job.name = job.argName;
    job.clientHost = ctx.GetClientHostName();

    // The subclient is tried first; the client is looked up by name only when that found no
    // instance.
    if (ctx.GetSubclientId() > 0 && FindInstanceBySubclient(job) != 0)
        return -1;
    if (!job.found && FindClientByName(job) != 0)
        return -1;
    ctx.SetClientId(static_cast<unsigned int>(job.clientId));
    ctx.SetFendralId(job.fendralId);

    // Instance searches run only for backups; other modes clear app type, instance and subclient.
    if (mode & C::eJmBackup) {
        std::string racDbName;
        job.racNamed = cmdline::ReadEnvValue(c_racDbNameVariable, racDbName, agentword::c_valueBufferSize);
        // A RAC database name in the environment skips the plain name search and goes straight to
        // the RAC one.
        if (!job.found && !job.racNamed && SearchInstanceByName(job) != 0)
            return -1;
        if (!job.found && SearchRacInstance(job) != 0)
            return -1;
        ctx.SetInstanceId(static_cast<long>(job.instanceId));
        if (CheckSapInlineLogs(job, mode) != 0 || FindCommandLineSubclient(job, mode) != 0)
            return -1;
    } else {
        ctx.SetAppType(0);
        ctx.SetInstanceId(0);
        ctx.SetSubclientId(0);
    }

    // A restore or cross-check without backup ends here, with no command id and no submit.
    if (!(mode & C::eJmBackup) && (mode & (C::eJmRestore | C::eJmCrossCheck)))
        return 0;
    // A command id means the control process holds the job to join; without one, a new backup is
    // submitted.
    if (GetCommandId(job.name.c_str()) == 0)
        return JoinCommandIdJob(job.name);
    return SubmitCommandLineBackup(job, mode);
}
