/*
 * Has one channel of a job get its job id from a control agent that all the session's channels
 * share. The channel first starts that agent when it wins the election over a lock file. The
 * service name derived from the command id and app type names both the lock file and the queried
 * service, so GetControlProcServiceName must give the same answer at every step.
 * GetJobIdFromControlProc elects, lets StartControlProc build and send the backup or restore
 * command line, waits, then calls QueryJobIdFromControlProc. That call records the job id and
 * channel number and keeps the network session for the job.
 */
#include "agent/OraAgentBase20.h"

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <memory>

#include <strings.h>
#include <unistd.h>

#include "agentshared/AgentWords.h"
#include "agentshared/CommandIdText.h"
#include "agentshared/CommandLineInputs.h"
#include "agentshared/ControlAgentLink.h"
#include "agentshared/ShownFirstError.h"
#include "appmgr/KYClient.h"
#include "appmgr/RacClientInstance.h"
#include "common/ArgumentLine.h"
#include "common/RawEventArguments.h"
#include "common/ShownFormat.h"
#include "common/ShownText.h"
#include "event/EvEvent.h"
#include "host/files/OwnerOnlyFile.h"
#include "info/HostNames.h"
#include "info/KYPI_Focus.h"
#include "info/KyPaths.h"
#include "net/CKyNetwork.h"
#include "net/OraControlAgentCreateJob_t.h"
#include "util/KyEnvironment.h"
#include "util/KyTime.h"

namespace {

const char* const c_tag = "::GetJobIdFromControlProc";
const char* const c_startTag = "::StartControlProc";
const char* const c_queryTag = "::QueryJobIdFromControlProc";

const char* const c_onDemandCommandId = "On Demand Instance";
const char* const c_onDemandService = "ONDEMANDINSTANCE";
const char* const c_cmdPrefix = "KYCMD_";
const KYAppType c_appTypePlainService = 3;
// App types whose service name gets the KYCMD_ prefix; IsCmdPrefixType looks a type up in this
// array.
const KYAppType c_appTypesCmdPrefix[] = {37, 62, 103};

// The two %s after -instid take the token and media parts, and the two after -mType take the user
// part and the phase word.
const char* const c_backupLine =
    "-backup -cmid \"%s\"  -fdid %ld -vh %s -appid %ld  -appType %d -instid %ld %s %s -mType %d %s %s";
const char* const c_restoreLine = "-restore  -cmid \"%s\" -vh %s  -scname %s -dcname %s -iname \"%s\" -bkpsetname %s "
                                  "-appType %d -appid %ld -instid %ld %s %s %s";
const char* const c_failedWithText = "%s - Failed to submit Backup Job on Oracle instance[%s] for client[%s]. \n\t";
const char* const c_failedPlain =
    "Failed to submit Backup Job on Oracle Instance [%s] for client[%s].\n\tPlease make sure Storage Policy is "
    "configured at the instance level in Fendral and Media Library is in Ready State.";

const size_t c_tempPathSize = 4096;
const size_t c_tempCheckSize = 1024;

typedef OraBaseContext C;

bool IsCmdPrefixType(KYAppType type)
{
    for (KYAppType candidate : c_appTypesCmdPrefix)
        if (candidate == type)
            return true;
    return false;
}

// Copies a name into a caller's field of ControlAgentLink::c_clientFieldSize bytes.
void CopyClientField(char* field, const std::string& name)
{
    // Longer names are cut so the terminator still fits: a field of 64 bytes keeps at most 63
    // characters.
    const size_t length = std::min(name.size(), ControlAgentLink::c_clientFieldSize - 1);
    std::memcpy(field, name.data(), length);
    field[length] = '\0';
}

}  // namespace

std::string OraAgentBase20::GetControlProcServiceName()
{
    // Without a command id or context the name is empty, which QueryJobIdFromControlProc refuses.
    if (!m_commandId || !m_context)
        return std::string();
    const std::string id = m_commandId;
    const KYAppType type = m_context->GetAppType();
    if (type == c_appTypePlainService)
        return id;
    if (type == KY_APPTYPE_ORACLE || type == KY_APPTYPE_ORACLE_RAC)
        return ::strcasecmp(id.c_str(), c_onDemandCommandId) == 0 ? c_onDemandService : id;
    if (IsCmdPrefixType(type))
        return c_cmdPrefix + id;
    // Every type not handled above gets ControlAgentLink's service prefix; a type in
    // c_appTypesCmdPrefix with id inst1 gets KYCMD_inst1 instead.
    return ControlAgentLink::c_servicePrefix + id;
}

std::string OraAgentBase20::GetControlProcServiceLockFile()
{
    if (!m_commandId || !m_commandId[0])
        return std::string();
    const std::string service = GetControlProcServiceName();
    // The service name becomes a file name in a shared directory: one that
    // could leave it or name something else is refused.
    if (!CommandIdText::IsSafe(service)) {
        ORA_ERROR(Ev(), c_tag, "Service name of command id [%s] cannot name a lock file",
                  ShownText::Of(m_commandId, CommandIdText::c_maxId));
        return std::string();
    }
    char temp[c_tempPathSize] = {};
    if (GetTrelvanBaseTempPath(temp, sizeof(temp)) != 0)
        return std::string();
    std::string path = temp;
    // A slash is added only when missing: a temp path of /tmp and one of /tmp/ both give
    // /tmp/<service>.
    if (path.empty() || path.back() != '/')
        path += '/';
    return path + service;
}

long long OraAgentBase20::GetJobIdFromControlProc(const char* instanceName, const char* srcClientName,
                                                  char* dstClientName, const char* srcInstanceName,
                                                  const char* backupSetName, KYAppType appType)
{
    if (!m_context || !m_commandId) {
        ORA_ERROR(Ev(), c_tag, "no context or command id");
        return -1;
    }
    C& ctx = *m_context;
    const std::string instance = instanceName ? instanceName : "";
    // The control client is filled only once, from ConvertCtrlClientToMangledName with an empty
    // name; a name already set, such as the local host set for the retry below, is kept.
    if (ctx.GetCtrlClientName().empty())
        ctx.SetCtrlClientName(ConvertCtrlClientToMangledName(std::string(), nullptr));

    std::string mediaRefusal;
    // The media parameter file is checked before any lock is taken, so a refused value fails this
    // channel without starting or blocking the control agent.
    if (!m_dataPath.m_mediaParamFile.empty() &&
        !ControlAgentLink::ArgumentValueOk(ControlAgentLink::eMediaFile, m_dataPath.m_mediaParamFile, true,
                                           mediaRefusal))
        return ORA_FIRST_ERR(*this, c_tag, true, "%s", mediaRefusal.c_str());
    const std::string mediaPart =
        m_dataPath.m_mediaParamFile.empty()
            ? std::string(" ")
            : ControlAgentLink::c_mediaParamsWord + ArgumentLine::Quoted(m_dataPath.m_mediaParamFile);
    char tempCheck[c_tempCheckSize] = {};
    if (GetTrelvanBaseTempPath(tempCheck, sizeof(tempCheck)) != 0) {
        ORA_ERROR(Ev(), c_tag, "Failed to get the temporary directory");
        return -1;
    }
    // The selective-online type is worked out once and passed through to the backup line's -mType.
    const int mType = cmdline::SelectiveOnlineType(ctx.GetAppType(), ctx.GetJobMode());
    const std::string lockFile = GetControlProcServiceLockFile();
    if (lockFile.empty()) {
        ORA_ERROR(Ev(), c_tag, "No lock file for the control agent's service");
        return -1;
    }

    bool remote = false;
    // Only a RAC job can have a remote control client; for every other type remote stays false and
    // the election below runs.
    if (ctx.GetAppType() == KY_APPTYPE_ORACLE_RAC)
        IsCtrlClientRemote(remote);

    // A channel that did not start the agent sleeps c_electionWaitMs longer so the starter's agent
    // can come up first. This includes a remote RAC channel, which takes no part in the election.
    bool waitForStarter = true;
    if (!remote) {
        int error = 0;
        std::string refusal;
        // Elect uses lockFile to pick which of the session's channels starts the agent; any
        // outcome other than the three tested below lets this channel go on to wait and query.
        const ControlAgentLink::Election election = ControlAgentLink::Elect(lockFile, error, refusal);
        if (election == ControlAgentLink::eStarter) {
            ORA_DEBUG(Ev(), c_tag, "Created [%s]: this channel starts the control agent", lockFile);
            // A failed start leaves the lock file: the other channels wait and
            // query, and the session fails as one.
            if (!StartControlProc(instance, srcClientName, dstClientName, srcInstanceName, backupSetName, appType,
                                  mediaPart, mType))
                return -1;
            waitForStarter = false;
        } else if (election == ControlAgentLink::eLockRefused) {
            ORA_ERROR(Ev(), c_tag, "Failed to create [%s], errno %d", lockFile, error);
            return -1;
        } else if (election == ControlAgentLink::eLockForeign) {
            ORA_ERROR(Ev(), c_tag, "Lock file [%s] is no lock of this user: %s", lockFile, refusal.c_str());
            return -1;
        }
    }
    if (waitForStarter)
        KyMilliSleep(ControlAgentLink::c_electionWaitMs);
    KyMilliSleep(ControlAgentLink::c_queryPauseMs);
    // The starter queries too, so each channel takes its job id from the agent itself.
    const long long jobId = QueryJobIdFromControlProc();
    if (jobId > 0)
        return jobId;
    // A session whose control agent gave no job must not keep the next session
    // with the same command id from starting one.
    std::string refusal;
    // A failed removal is not an error here; the job id, zero or negative, is still returned
    // unless the retry below applies.
    if (OwnerOnlyFile::Remove(lockFile, OwnerOnlyFile::eSharedFolder, refusal))
        ORA_DEBUG(Ev(), c_tag, "Removed [%s]: the control agent gave no job", lockFile);

    // A RAC backup whose remote control client gave no job is tried again with this host as
    // control client. The recursive call passes no client or backup-set names and app type 0,
    // which only the restore line uses.
    if ((ctx.GetJobMode() & C::eJmBackup) && remote && ctx.GetAppType() == KY_APPTYPE_ORACLE_RAC) {
        ctx.SetCtrlClientName(ConvertCtrlClientToMangledName(KYPI_Focus::getFocusClientName(true), nullptr));
        ORA_DEBUG(Ev(), c_tag, "Retrying on the local host [%s]", ctx.GetCtrlClientName());
        return GetJobIdFromControlProc(instanceName, nullptr, nullptr, nullptr, nullptr, 0);
    }
    return jobId;
}

bool OraAgentBase20::StartControlProc(const std::string& instance, const char* srcClientName, char* dstClientName,
                                      const char* srcInstanceName, const char* backupSetName, KYAppType appType,
                                      const std::string& mediaPart, int mType)
{
    C& ctx = *m_context;
    const std::string host = ctx.GetCtrlClientName();
    // The platform answers an empty mangled name for a client it cannot resolve.
    if (host.empty()) {
        ORA_ERROR(Ev(), c_startTag, "Control client could not be resolved");
        return false;
    }
    // Every value is checked before the line is built; a refusal names it.
    std::string refusal;
    // The command id and the VH name are checked before anything goes into the line; a refusal
    // text is recorded as the first error.
    if (!ControlAgentLink::ArgumentValueOk(ControlAgentLink::eCommandId, m_commandId, true, refusal) ||
        !ControlAgentLink::ArgumentValueOk(ControlAgentLink::eServerName, ctx.GetVHName(), false, refusal)) {
        ORA_FIRST_ERR(*this, c_startTag, true, "%s", refusal.c_str());
        return false;
    }
    std::string tokenFile;
    std::string tokenPart;
    // A token file named in the environment is sent with -tf; with none, tokenPart stays empty and
    // the OS user is sent even for a restore.
    if (cmdline::ReadEnvValue(agentword::c_tokenFileVariable, tokenFile, agentword::c_tokenFileBufferSize)) {
        if (!ControlAgentLink::ArgumentValueOk(ControlAgentLink::eTokenFile, tokenFile, true, refusal)) {
            ORA_FIRST_ERR(*this, c_startTag, true, "%s", refusal.c_str());
            return false;
        }
        tokenPart = " -tf " + ArgumentLine::Quoted(tokenFile);
    }
    const bool restore = (ctx.GetJobMode() & C::eJmRestore) != 0;
    std::string userPart;
    // Only a restore that carries a token file sends no OS user; every backup does.
    if (!restore || tokenPart.empty())
        GetOSUserName(userPart);
    // userPart may start with ControlAgentLink::c_userWord; only the value after that word is
    // checked, while userPart goes into the line whole.
    const std::string user =
        userPart.compare(0, std::strlen(ControlAgentLink::c_userWord), ControlAgentLink::c_userWord) == 0
            ? userPart.substr(std::strlen(ControlAgentLink::c_userWord))
            : userPart;
    if (!userPart.empty() && !ControlAgentLink::ArgumentValueOk(ControlAgentLink::eOsUser, user, false, refusal)) {
        ORA_FIRST_ERR(*this, c_startTag, true, "%s", refusal.c_str());
        return false;
    }

    char line[ControlAgentLink::c_argumentLineSize];
    int length = 0;
    if (restore) {
        // Only a RAC restore with a destination buffer may have that buffer overwritten with the
        // pseudo client's name; a lookup that returns nonzero leaves the destination as given.
        if (appType == KY_APPTYPE_ORACLE_RAC && dstClientName) {
            uint64_t pseudoClientId = 0;
            uint64_t racInstanceId = 0;
            int64_t tokenId = 0;
            // A RAC database the server does not know by this name keeps the
            // destination given; a pseudo client it names must be the one sent.
            if (GetRacClientInstanceId(ctx.GetClientId(), ctx.GetDBID(), m_commandId, pseudoClientId, racInstanceId,
                                       tokenId) == 0) {
                std::string pseudoName;
                KYClient pseudo(pseudoClientId);
                if (pseudo.getClientName(pseudoName) != 0) {
                    ORA_ERROR(Ev(), c_startTag, "Query of the name of RAC pseudo client [%llu] failed",
                              static_cast<unsigned long long>(pseudoClientId));
                    return false;
                }
                // The name is written to the caller's buffer, so the caller sees it as well as the
                // restore line below.
                CopyClientField(dstClientName, pseudoName);
                ORA_DEBUG(Ev(), c_startTag, "Found RAC pseudo client [%s]", dstClientName);
            }
        }
        const std::string srcClient = srcClientName ? srcClientName : "";
        const std::string dstClient = dstClientName ? dstClientName : "";
        // A null or empty source instance name falls back to the command id.
        const std::string iname = srcInstanceName && srcInstanceName[0] ? srcInstanceName : m_commandId;
        // Only these two types pass the caller's backup set, empty when null; every other type
        // sends ControlAgentLink's default set.
        const std::string bkpSet = (appType == KY_APPTYPE_ORACLE_RAC || appType == KY_APPTYPE_MYSQL)
                                       ? std::string(backupSetName ? backupSetName : "")
                                       : ControlAgentLink::c_defaultBackupSet;
        if (!ControlAgentLink::ArgumentValueOk(ControlAgentLink::eSourceClient, srcClient, false, refusal) ||
            !ControlAgentLink::ArgumentValueOk(ControlAgentLink::eDestinationClient, dstClient, false, refusal) ||
            !ControlAgentLink::ArgumentValueOk(ControlAgentLink::eInstanceName, iname, true, refusal) ||
            !ControlAgentLink::ArgumentValueOk(ControlAgentLink::eBackupSetName, bkpSet, false, refusal)) {
            ORA_FIRST_ERR(*this, c_startTag, true, "%s", refusal.c_str());
            return false;
        }
        // The template quotes the command id and the instance name itself.
        length =
            std::snprintf(line, sizeof(line), c_restoreLine, m_commandId, ctx.GetVHName().c_str(), srcClient.c_str(),
                          dstClient.c_str(), iname.c_str(), bkpSet.c_str(), static_cast<int>(appType),
                          static_cast<long>(ctx.GetSubclientId()), static_cast<long>(ctx.GetInstanceId()),
                          tokenPart.c_str(), userPart.c_str(), mediaPart.c_str());
    } else {
        length = std::snprintf(
            line, sizeof(line), c_backupLine, m_commandId, static_cast<long>(ctx.GetFendralId()),
            ctx.GetVHName().c_str(), static_cast<long>(ctx.GetSubclientId()), static_cast<int>(ctx.GetAppType()),
            static_cast<long>(ctx.GetInstanceId()), tokenPart.c_str(), mediaPart.c_str(), mType, userPart.c_str(),
            (ctx.GetJobMode() & C::eJmLogsPhase) ? agentword::c_logsPhaseWord : agentword::c_dataPhaseWord);
    }
    // snprintf returns the length it needed, so a value equal to or above the buffer size means
    // the line was cut, and it is not sent.
    if (length < 0 || static_cast<size_t>(length) >= sizeof(line)) {
        ORA_ERROR(Ev(), c_startTag, "The control agent's command line does not fit %zu bytes", sizeof(line));
        return false;
    }

    const ControlAgentLink::StartAnswer answer =
        ControlAgentLink::Start(Ev(), c_startTag, host, line, [&](const OraControlAgentCreateJob_t& reply) {
            std::string clientName;
            KYClient client(ctx.GetClientName(), false, 0);
            // The name only goes into the failure text.
            if (client.getClientName(clientName) != 0)
                clientName = ctx.GetClientName();
            // A long refusal is cut, not the agent's own words behind it.
            const Shown failure =
                reply.m_kind > 0 || reply.m_errorCode != 0
                    ? ShownText::KeepComposed(
                          m_lastErr,
                          [](const Shown& text, const Shown& name, const Shown& client) {
                              return ORA_SHOWN(c_failedWithText, text, name, client);
                          },
                          reply.m_errorText, instance, clientName)
                    : ShownText::KeepComposed(
                          m_lastErr,
                          [](const Shown& name, const Shown& client) { return ORA_SHOWN(c_failedPlain, name, client); },
                          instance, clientName);
            ORA_ERROR(Ev(), c_startTag, "%s", failure);
        });
    // Only eStarted counts as success; any other answer returns false, and GetJobIdFromControlProc
    // then gives -1.
    return answer == ControlAgentLink::eStarted;
}

long long OraAgentBase20::QueryJobIdFromControlProc()
{
    const std::string service = GetControlProcServiceName();
    if (service.empty() || !m_context) {
        ORA_ERROR(Ev(), c_queryTag, "No service name for the control agent");
        return -1;
    }
    // The name must fit the service field with its terminator, so a field of N bytes takes at most
    // N-1 characters.
    if (service.size() >= ControlAgentLink::c_serviceFieldSize) {
        ORA_ERROR(Ev(), c_queryTag, "Service name [%s] is longer than %zu characters", service,
                  ControlAgentLink::c_serviceFieldSize - 1);
        return -1;
    }
    C& ctx = *m_context;
    const std::string host = ctx.GetCtrlClientName();
    if (host.empty()) {
        ORA_ERROR(Ev(), c_queryTag, "Control client could not be resolved");
        return -1;
    }
    std::unique_ptr<CKyNetwork> session;
    ControlAgentLink::JobInfo info;
    // The query opens a session to the control host and fills info; any stage short of eSent
    // returns -1, and the session is dropped with the unique_ptr.
    const ControlAgentLink::QueryStage stage = ControlAgentLink::QueryJobInfo(
        Ev(), c_queryTag, host, service, m_commandId, static_cast<int32_t>(ctx.GetSubclientId()), ctx.GetInstanceId(),
        ControlAgentLink::eNoPauseAfterLast, session, info);
    if (stage != ControlAgentLink::eSent)
        return -1;
    // An unanswered query leaves the event's job id and m_channelNumber as they were.
    if (info.answered) {
        if (info.jobId > 0)
            Ev().setJobId(info.jobId);
        m_channelNumber = info.channelNumber;
    }
    // The session stays open for the job: the SBT channel coordinator takes it over.
    delete m_kysOASBT2;
    m_kysOASBT2 = session.release();
    return info.jobId;
}

void OraAgentBase20::GetJobTokenFromControlProc(char* token)
{
    // No token comes from the control agent: a non-null buffer always comes back as an empty
    // string.
    if (token)
        token[0] = '\0';
}
