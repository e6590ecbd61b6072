/*
 * Sets up a command-line restore and ends with its job id on the context. It first fills in the
 * client name and subclient, then reads the source client, host name and instance through the
 * application id. If GetCommandId gives 0 for the instance, the control process supplies the job
 * id. Otherwise a third-party restore request is built from the event's data-path option and user
 * token, then submitted. Each failure returns through ORA_FIRST_ERR with the tag.
 */
#include "agent/OraAgentBase20.h"

#include <cstring>
#include <string>

#include "agentshared/CommandLineInputs.h"
#include "agentshared/ControlAgentLink.h"
#include "agentshared/ShownFirstError.h"
#include "appmgr/ApplicationId.h"
#include "appmgr/Instance.h"
#include "appmgr/KYClient.h"
#include "common/RawEventArguments.h"
#include "common/ShownFormat.h"
#include "dbcontext/DbContextPrivate.h"
#include "event/EvEvent.h"
#include "info/KYPI_Focus.h"
#include "jobmgr/DataPathOption.h"
#include "jobmgr/KYRstRequest.h"
#include "tav/TavDBAgentsCommonUtils.h"

namespace {

const char* const c_tag = "::InitializeCLRestore";

typedef OraBaseContext C;

// Keeps at most c_clientFieldSize - 1 characters, so the text fits a field of c_clientFieldSize
// bytes with room for a closing zero. For example, a 64-byte field and a 70-character name keep
// the first 63 characters.
std::string Bounded(const std::string& name) { return name.substr(0, ControlAgentLink::c_clientFieldSize - 1); }

}  // namespace

int OraAgentBase20::InitializeCLRestore()
{
    if (!m_context)
        return ORA_FIRST_ERR(*this, c_tag, true, "No context for the command-line restore");
    C& ctx = *m_context;
    // An empty client name falls back to the focus client name, which becomes the destination
    // client.
    if (ctx.GetClientName().empty())
        ctx.SetClientName(KYPI_Focus::getFocusClientName(true));
    // The array starts zeroed and Bounded copies at most size - 1 bytes, so the destination name
    // is always zero-terminated.
    char dstClient[ControlAgentLink::c_clientFieldSize] = {};
    const std::string dstName = Bounded(ctx.GetClientName());
    std::memcpy(dstClient, dstName.data(), dstName.size());

    // A context with no subclient takes the OSC log-backup sweep's subclient, but only when that
    // one is nonzero.
    if (ctx.GetSubclientId() == 0) {
        const uint64_t oscSubclient = ctx.GetOscLogBackupSweepObj().m_oscSubclientId;
        if (oscSubclient != 0)
            ctx.SetSubclientId(static_cast<long>(oscSubclient));
    }

    ApplicationId appId(ctx.GetFendralId(), ctx.GetSubclientId());
    KYClient* client = appId.getClient();
    Instance* instance = appId.getInstance();
    std::string instanceName;
    uint64_t clientId = 0;
    // A context without a subclient names no source; one whose subclient's
    // client or instance cannot be had would restore from a source it did not
    // name.
    if (ctx.GetSubclientId() != 0 && (!client || !instance))
        return ORA_FIRST_ERR(*this, c_tag, true, "Query of the %s of appid [%ld:%ld] failed",
                             client ? "instance" : "client", static_cast<long>(ctx.GetFendralId()),
                             static_cast<long>(ctx.GetSubclientId()));
    // With no subclient and no instance, instanceName stays empty. Both the command-id lookup and
    // the request's instance name then see the empty name.
    if (instance) {
        int64_t instanceId = 0;
        if (instance->getInstanceName(instanceName) != 0 || instance->getInstanceId(instanceId) != 0)
            return ORA_FIRST_ERR(*this, c_tag, true, "Query of the instance of appid [%ld:%ld] failed",
                                 static_cast<long>(ctx.GetFendralId()), static_cast<long>(ctx.GetSubclientId()));
        ctx.SetInstanceId(static_cast<long>(instanceId));
    }
    // The client id only names the client in a failure text.
    if (client)
        client->getClientId(clientId);
    ctx.SetRacClientId(0);
    ctx.SetRacInstTokenId(1);

    std::string srcClient;
    std::string srcHost;
    // Without a client, the source client and host stay empty and are passed empty in both ways.
    if (client) {
        if (client->getClientName(srcClient) != 0)
            return ORA_FIRST_ERR(*this, c_tag, true, "KYClient::getShortName failed for ClientId =%d",
                                 static_cast<int>(clientId));
        srcClient = Bounded(srcClient);
        if (client->getNetworkHostname(srcHost) != 0)
            return ORA_FIRST_ERR(*this, c_tag, true,
                                 "KYClient::getNetworkHostName for the srcClientName=[%s] could not be retrieved.",
                                 srcClient);
        srcHost = Bounded(srcHost);
    }

    KYAppType appType = ctx.GetAppType();
    // An application type of 0 is treated as Oracle. Only MySQL uses the dummy backup set name.
    if (appType == 0)
        appType = KY_APPTYPE_ORACLE;
    const char* backupSet = appType == KY_APPTYPE_MYSQL ? DefaultDummyBackupSetName : DefaultBackupSetName;

    // A zero result takes the control-process way, which returns before any request is built.
    if (GetCommandId(instanceName.c_str()) == 0) {
        ctx.SetRunStatus(eRunStatusCommandId);
        const long long jobId = GetJobIdFromControlProc(m_commandId, srcClient.c_str(), dstClient, instanceName.c_str(),
                                                        backupSet, appType);
        ctx.SetJobId(jobId);
        // A job id of 0 or less is no job: the run would register under it.
        if (jobId <= 0)
            return ORA_FIRST_ERR(*this, c_tag, true, "Failed to get job id from control proc ");
        return 0;
    }

    std::string requestInstance;
    // SAP Oracle uses the fixed SAP instance name and RAC uses its own instance. MySQL uses its
    // own instance, or the default Oracle name when that is empty. Every other type uses the
    // default Oracle name.
    switch (appType) {
    case KY_APPTYPE_SAP_ORACLE:
        requestInstance = DefaultSAPInstanceName;
        break;
    case KY_APPTYPE_ORACLE_RAC:
        requestInstance = instanceName;
        break;
    case KY_APPTYPE_MYSQL:
        requestInstance = instanceName.empty() ? DefaultOracleInstanceName : instanceName;
        break;
    default:
        requestInstance = DefaultOracleInstanceName;
        break;
    }
    const std::string vhName = ctx.GetVHName();
    KYRstRequest request;
    if (!request.initThirdParty2(vhName, srcClient, dstClient, requestInstance, backupSet, appType, false))
        return ORA_FIRST_ERR(*this, c_tag, true,
                             "request.initThirdParty2() failed for Server=[%s] SourceClientName=[%s] "
                             "DestClientName=[%s] Instance=[%s] bkpSet=[%s] AppType=[%d]",
                             vhName, srcClient, dstClient, requestInstance, backupSet, static_cast<int>(appType));

    DataPathOption dataPath;
    std::string token;
    std::string unread;
    // When reading fails, unread holds the text that opens the failure message.
    if (!cmdline::ReadRequestInputs(m_event, m_dataPath.m_mediaParamFile, vhName, dataPath, token, unread))
        return ORA_FIRST_ERR(*this, c_tag, true, "%s for Server=[%s] Instance=[%s]", unread.c_str(), vhName,
                             requestInstance);
    // The option is set only when it is valid, and the token only when it is non-empty. Otherwise
    // the request keeps whatever it already holds.
    if (dataPath.m_valid)
        request.setDataPathOption(dataPath);
    if (!token.empty())
        request.setUserToken(token);

    if (!request.submit()) {
        std::string errorText;
        // The submit error is turned into readable text and logged before the first-error report.
        TavDBAgentsCommonUtils::CheckThirdPartyJobSubmitErrors(m_event, request.getLastError(), errorText);
        ORA_ERROR(Ev(), c_tag, "%s", errorText);
        return ORA_FIRST_ERR(*this, c_tag, true,
                             "request.submit() failed for Server=[%s] SourceClientName=[%s] SourceClientHostName=[%s] "
                             "DestClientName=[%s] DestClientHostName=[%s] Instance=[%s] bkpSet=[%s] AppType=[%d]",
                             vhName, srcClient, srcHost, dstClient, Bounded(ctx.GetClientHostName()), requestInstance,
                             backupSet, static_cast<int>(appType));
    }
    // The job id is stored on the context before it is checked, so a 0 is left on the context when
    // this step fails.
    ctx.SetJobId(request.getJobID());
    if (request.getJobID() == 0)
        return ORA_FIRST_ERR(*this, c_tag, true, "request object failed to return correct jobID");
    return 0;
}
