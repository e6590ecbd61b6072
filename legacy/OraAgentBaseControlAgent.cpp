/*
 * Gets the job id for an Oracle run from a control agent process, which one session per command id
 * starts on the control host. GetJobIdFromControlProc checks the command id and the media
 * parameters file. It then builds a lock file path in the temporary directory and uses
 * ControlAgentLink::Elect to decide whether this session starts the agent. If it does,
 * StartControlAgent builds and sends a backup or restore argument line. Every session then waits,
 * and QueryJobIdFromControlProc asks the agent through the service named from the command id,
 * keeping the network session in pCtrlSession. When no job id above zero comes back, the lock file
 * is removed.
 */
#include "legacy/OraAgentBase.h"

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <memory>

#include <unistd.h>

#include "agentshared/CommandIdText.h"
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
#include "info/KyPaths.h"
#include "net/CKyNetwork.h"
#include "util/KyTime.h"

namespace {

// Shared by GetJobIdFromControlProc and StartControlAgent for their log and error lines.
const char* const c_tag = "OraAgentBase::GetJobIdFromControlProc";
const char* const c_queryTag = "OraAgentBase::QueryJobIdFromControlProc";

// Template for the backup line: command id, fendral id, server name, app id, app type, instance
// id, then the media parameters part, which is empty when no media file is set.
const char* const c_backupLine = "-backup -cmid %s  -fdid %d -vh %s -appid %d  -appType %d -instid %u %s";
// Restore values in order: command id, server name, source client, destination client, quoted
// instance name, backup set, app type, app id, instance id, media part; app type comes before app
// id here, unlike the backup line.
const char* const c_restoreLine =
    "-restore  -cmid %s -vh %s  -scname %s -dcname %s -iname %s -bkpsetname %s -appType %d -appid %d -instid %u %s";
// Used when the reply's kind is media parameters: the agent's refusal text comes first, then the
// instance and client names.
const char* const c_failedMediaParams =
    "%s - Failed to submit Backup Job on Oracle instance[%s] for client[%s]. \n\tPlease provide valid media parameters";
const char* const c_failedPlain =
    "Failed to submit Backup Job on Oracle instance[%s] for client[%s].\n\tPlease make sure Storage Policy is "
    "configured at the instance level in fendral and Media Library is in Ready State.";

// Size of the temporary path buffer; the lock file path must stay below it so it fits with its
// terminator.
const size_t c_pathSize = 1024;

// The mangled network host name of the client named `name`; empty when the
// client is not known.
std::string MangledHost(const char* name)
{
    KYClient client(name, true, 0);
    std::string mangled;
    // Either a failed lookup or a failed mangled-name query gives the empty string, which every
    // caller treats as an unresolved host.
    if (client.lookup() != 0 || client.getNetworkHostnameMangled(mangled) != 0)
        return std::string();
    return mangled;
}

}  // namespace

long long OraAgentBase::QueryJobIdFromControlProc()
{
    // A null or empty command id cannot name a service, so no query is made.
    if (!m_commandID || !m_commandID[0]) {
        ORA_ERROR(Ev(), c_queryTag, "No command id");
        return -1;
    }
    const std::string service = ControlAgentLink::c_servicePrefix + std::string(m_commandID);
    // The service name must leave room for a terminator in the fixed field: a name of exactly
    // c_serviceFieldSize characters is refused, and one character shorter is taken.
    if (service.size() >= ControlAgentLink::c_serviceFieldSize) {
        ORA_ERROR(Ev(), c_queryTag, "Service name [%s] is longer than %zu characters", service,
                  ControlAgentLink::c_serviceFieldSize - 1);
        return -1;
    }
    ORA_DEBUG(Ev(), c_queryTag, "Service Name %s", service);
    const std::string host = MangledHost(m_ctrlHostName);
    if (host.empty()) {
        ORA_ERROR(Ev(), c_queryTag, "Control client [%s] could not be resolved", m_ctrlHostName);
        return -1;
    }
    ORA_DEBUG(Ev(), c_queryTag, "mangled client Hostname  %s", host);

    std::unique_ptr<CKyNetwork> session;
    ControlAgentLink::JobInfo info;
    // The job id and channel number come back in info; session receives the connection;
    // ePauseAfterLast is passed as the pause rule.
    const ControlAgentLink::QueryStage stage = ControlAgentLink::QueryJobInfo(
        Ev(), c_queryTag, host, service, m_commandID, static_cast<int32_t>(m_initArgs.appId), m_initArgs.instanceId,
        ControlAgentLink::ePauseAfterLast, session, info);
    // Only this stage leaves pCtrlSession as it was; every other stage replaces it below.
    if (stage == ControlAgentLink::eNotAttached)
        return -1;
    // Kept for the job whatever the query gave; Finalize ends it.
    delete pCtrlSession;
    // The previous session is deleted first, so the member owns exactly one connection at a time.
    pCtrlSession = session.release();
    // The channel number is taken only from an answer, while info.jobId is returned as it stands
    // either way.
    if (info.answered) {
        ORA_DEBUG(Ev(), c_queryTag, "Got the job id as %lld", info.jobId);
        ORA_DEBUG(Ev(), c_queryTag, "Got the channel number as %d", info.channelNumber);
        m_channelNumber = info.channelNumber;
    }
    return info.jobId;
}

// Returns the control agent's job id, or -1 when the command id, temporary path, lock path or
// agent start fails; a refused media file returns the first-error result instead.
long long OraAgentBase::GetJobIdFromControlProc(const char* instanceName, const char* srcClientName,
                                                char* dstClientName, const char* srcInstanceName,
                                                const char* backupSetName, KYAppType appType)
{
    // The id names the lock file and the service: a file name of the
    // temporary directory and nothing else.
    if (!m_commandID || !CommandIdText::IsSafe(m_commandID, c_commandIdSize - 1)) {
        ORA_ERROR(Ev(), c_tag, "No command id that can name the control agent's service");
        return -1;
    }
    const std::string commandId = m_commandID;
    const std::string instance = instanceName ? instanceName : "";
    // The media parameters file is optional; when it is empty, mediaPart stays empty and both
    // argument lines end with an empty field.
    const std::string mediaFile = m_dataPathOption.m_mediaParamFile;
    std::string mediaPart;
    if (!mediaFile.empty()) {
        ORA_DEBUG(Ev(), c_tag, "KyOraSbtParamsPath = %s", mediaFile);
        std::string refusal;
        // A refused media file path is recorded as the job's first error, so its refusal text is
        // what the job shows.
        if (!ControlAgentLink::ArgumentValueOk(ControlAgentLink::eMediaFile, mediaFile, true, refusal))
            return ORA_FIRST_ERR(*this, c_tag, true, "%s", refusal.c_str());
        // The path is quoted so that it stays one value in the argument line.
        mediaPart = ControlAgentLink::c_mediaParamsWord + ArgumentLine::Quoted(mediaFile);
    }

    ORA_DEBUG(Ev(), c_tag, "getting GetTrelvanBaseTempPath");
    char temp[c_pathSize] = {};
    if (GetTrelvanBaseTempPath(temp, sizeof(temp)) != 0) {
        ORA_DEBUG(Ev(), c_tag, "GetTrelvanBaseTempPath() failed ");
        return -1;
    }
    ORA_DEBUG(Ev(), c_tag, "GetTrelvanBaseTempPath  == %s", temp);
    // The lock file path joins the temporary path, the service prefix and the command id. The
    // query builds its service name from the same prefix and id, so one command id maps to one
    // lock and one service.
    const std::string lockFile = std::string(temp) + ControlAgentLink::c_servicePrefix + commandId;
    if (lockFile.size() >= c_pathSize) {
        ORA_ERROR(Ev(), c_tag, "Command id file path is longer than %zu characters", c_pathSize - 1);
        return -1;
    }
    ORA_DEBUG(Ev(), c_tag, "Command id file : %s\n", lockFile);

    bool starter = false;
    // On RAC, when the control host is another node, that node starts the agent and this session
    // only queries; the names are compared as C strings.
    if (m_initArgs.appType == KY_APPTYPE_ORACLE_RAC && std::strcmp(m_ctrlHostName, m_clientHostName) != 0) {
        ORA_DEBUG(Ev(), c_tag, "Control host [%s] is another node: it starts the control agent", m_ctrlHostName);
    } else {
        int error = 0;
        std::string refusal;
        // eStarter starts the agent, eLockForeign stops with -1, and eLockRefused or any other
        // outcome leaves this session as a reader.
        const ControlAgentLink::Election election = ControlAgentLink::Elect(lockFile, error, refusal);
        if (election == ControlAgentLink::eStarter) {
            starter = true;
        } else if (election == ControlAgentLink::eLockForeign) {
            ORA_ERROR(Ev(), c_tag, "Command id file %s is no lock of this user: %s", lockFile, refusal.c_str());
            return -1;
        } else if (election == ControlAgentLink::eLockRefused) {
            ORA_DEBUG(Ev(), c_tag, "Ok so somebody else create the command id file %s\n", lockFile);
        }
    }

    // Only the elected session starts the agent; a failed start returns -1 before any query,
    // leaving the lock file in place.
    if (starter) {
        ORA_DEBUG(Ev(), c_tag, "Going to start Control agent process \n");
        if (!StartControlAgent(instance, srcClientName, dstClientName, srcInstanceName, backupSetName, appType,
                               mediaPart)) {
            ORA_DEBUG(Ev(), c_tag, "Failed to start Kelbrant process. ");
            return -1;
        }
        ORA_DEBUG(Ev(), c_tag, "Started Kelbrant process successfully.");
    } else {
        ORA_DEBUG(Ev(), c_tag, "Somebody already started control proc .. we need just read the info");
        // Readers wait this extra time so that the starter can bring the agent up first.
        KyMilliSleep(ControlAgentLink::c_electionWaitMs);
    }
    ORA_DEBUG(Ev(), c_tag, "Querying the job id now ....");
    // Both paths pause before the query.
    KyMilliSleep(ControlAgentLink::c_queryPauseMs);
    const long long jobId = QueryJobIdFromControlProc();
    // A session whose control agent gave no job must not keep the next one
    // with the same command id from starting its own.
    std::string refusal;
    // Any id of zero or below, including the -1 from a failed query, removes the lock file; the
    // removal result only decides the debug line.
    if (jobId <= 0 && OwnerOnlyFile::Remove(lockFile, OwnerOnlyFile::eSharedFolder, refusal))
        ORA_DEBUG(Ev(), c_tag, "Removed [%s]: the control agent gave no job", lockFile);
    return jobId;
}

// Resolves the control host, checks every argument, builds the backup or restore line, and sends
// it. Returns true only when the answer is eStarted. For RAC restores it may overwrite
// dstClientName with the pseudo client's name.
bool OraAgentBase::StartControlAgent(const std::string& instance, const char* srcClientName, char* dstClientName,
                                     const char* srcInstanceName, const char* backupSetName, KYAppType appType,
                                     const std::string& mediaPart)
{
    const std::string host = MangledHost(m_ctrlHostName);
    if (host.empty()) {
        ORA_ERROR(Ev(), c_tag, "Control client [%s] could not be resolved", m_ctrlHostName);
        return false;
    }
    ORA_DEBUG(Ev(), c_tag, "CKyNetwork Allocated ...");
    // Every value is checked before the line is built; a refusal names it.
    // The command id was held to a file name's characters before the election.
    std::string refusal;
    if (!ControlAgentLink::ArgumentValueOk(ControlAgentLink::eServerName, m_initArgs.serverName, false, refusal)) {
        ORA_FIRST_ERR(*this, c_tag, true, "%s", refusal.c_str());
        return false;
    }
    // Fixed-size line buffer; the length check after snprintf refuses a line that would be cut.
    char line[ControlAgentLink::c_argumentLineSize];
    int length = 0;
    if (m_backup == c_roleRestore) {
        // RAC restores use the caller's backup set name (empty when null); all other restores use
        // c_defaultBackupSet.
        const std::string bkpSet = appType == KY_APPTYPE_ORACLE_RAC ? std::string(backupSetName ? backupSetName : "")
                                                                    : ControlAgentLink::c_defaultBackupSet;
        if (appType == KY_APPTYPE_ORACLE_RAC && dstClientName) {
            ORA_DEBUG(Ev(), c_tag, "Finding RAC psuedo client for physical client[%d] instanceName[%s]",
                      static_cast<int>(m_initArgs.clientId), m_commandID);
            uint64_t pseudoClientId = 0;
            uint64_t racInstanceId = 0;
            int64_t tokenId = 0;
            std::string pseudoName;
            // A RAC database the server does not know by this name keeps the
            // destination given; a pseudo client it names must be the one sent.
            const bool racFound = GetRacClientInstanceId(m_initArgs.clientId, m_dbid, m_commandID, pseudoClientId,
                                                         racInstanceId, tokenId) == 0;
            // If the server names a pseudo client whose name cannot be read, the start fails
            // rather than sending another destination.
            if (racFound && KYClient(pseudoClientId).getClientName(pseudoName) != 0) {
                ORA_ERROR(Ev(), c_tag, "Query of the name of RAC pseudo client [%llu] failed",
                          static_cast<unsigned long long>(pseudoClientId));
                return false;
            }
            if (racFound) {
                // The caller's field holds ControlAgentLink::c_clientFieldSize bytes, no more.
                const size_t fit = std::min(pseudoName.size(), ControlAgentLink::c_clientFieldSize - 1);
                std::memcpy(dstClientName, pseudoName.data(), fit);
                dstClientName[fit] = '\0';
                ORA_DEBUG(Ev(), c_tag,
                          "Found RAC psuedo client[name=%s id=%ld] for physical client[%u] instanceName[%s] "
                          "destHostName[%s]",
                          dstClientName, static_cast<long>(pseudoClientId), m_initArgs.clientId, m_commandID,
                          dstClientName);
            } else {
                ORA_DEBUG(Ev(), c_tag,
                          "RAC pseudo client NOT found. Physical client[%d] instanceName[%s] destHostName[%s]",
                          static_cast<int>(m_initArgs.clientId), m_commandID, dstClientName);
            }
        }
        std::string iname;
        // Without a source instance, the command id stands in as the instance name.
        if (srcInstanceName && srcInstanceName[0]) {
            iname = srcInstanceName;
            ORA_DEBUG(Ev(), c_tag, "Running restore from Source Instance [%s]", srcInstanceName);
        } else {
            iname = m_commandID;
            ORA_ERROR(Ev(), c_tag,
                      "Default instance name passed is NULL using the command Id KyOraSID paramater[%s] as "
                      "instanceName",
                      m_commandID);
        }
        const std::string srcClient = srcClientName ? srcClientName : "";
        const std::string dstClient = dstClientName ? dstClientName : "";
        // The || chain stops at the first refused value, so refusal carries that value's text
        // alone.
        if (!ControlAgentLink::ArgumentValueOk(ControlAgentLink::eSourceClient, srcClient, false, refusal) ||
            !ControlAgentLink::ArgumentValueOk(ControlAgentLink::eDestinationClient, dstClient, false, refusal) ||
            !ControlAgentLink::ArgumentValueOk(ControlAgentLink::eInstanceName, iname, true, refusal) ||
            !ControlAgentLink::ArgumentValueOk(ControlAgentLink::eBackupSetName, bkpSet, false, refusal)) {
            ORA_FIRST_ERR(*this, c_tag, true, "%s", refusal.c_str());
            return false;
        }
        // dstClient is read after the RAC step, so a found pseudo client name is the one that goes
        // into the line.
        length = std::snprintf(line, sizeof(line), c_restoreLine, m_commandID, m_initArgs.serverName, srcClient.c_str(),
                               dstClient.c_str(), ArgumentLine::Quoted(iname).c_str(), bkpSet.c_str(),
                               static_cast<int>(appType), static_cast<int>(m_initArgs.appId), m_initArgs.instanceId,
                               mediaPart.c_str());
    } else {
        // On this path only the server name and the media part have been checked; the rest are
        // numbers and the command id.
        length = std::snprintf(line, sizeof(line), c_backupLine, m_commandID, static_cast<int>(m_initArgs.fdId),
                               m_initArgs.serverName, static_cast<int>(m_initArgs.appId),
                               static_cast<int>(m_initArgs.appType), m_initArgs.instanceId, mediaPart.c_str());
    }
    // A negative length is an encoding failure, and a length equal to or above the buffer size
    // means the text was cut. For example, with a 512-byte buffer, a returned 512 lost the last
    // character.
    if (length < 0 || static_cast<size_t>(length) >= sizeof(line)) {
        ORA_ERROR(Ev(), c_tag, "The control agent's command line does not fit %zu bytes", sizeof(line));
        return false;
    }

    const ControlAgentLink::StartAnswer answer =
        ControlAgentLink::Start(Ev(), c_tag, host, line, [&](const OraControlAgentCreateJob_t& reply) {
            std::string clientName;
            KYClient client(m_ctrlHostName, true, 0);
            // The name only goes into the failure text.
            if (client.lookup() != 0 || client.getClientName(clientName) != 0)
                clientName = m_ctrlHostName;
            // A null error text is shown as empty rather than passed to formatting.
            const char* text = reply.m_errorText ? reply.m_errorText : "";
            ORA_DEBUG(Ev(), c_tag, "Err msg %s. Error code: %d ", text, reply.m_errorCode);
            // Kept shown: the code's own line breaks stay, the names and the
            // control agent's text are shown.
            // A long refusal is cut, not the agent's own words behind it.
            if (reply.m_kind == OraControlAgentCreateJob_t::c_kindMediaParameters)
                ShownText::KeepComposed(
                    m_failureText,
                    [](const Shown& refusal, const Shown& name, const Shown& client) {
                        // The refusal, instance and client are passed as Shown values into the
                        // media-parameters template.
                        return ORA_SHOWN(c_failedMediaParams, refusal, name, client);
                    },
                    text, instance, clientName);
            else
                ShownText::KeepComposed(
                    m_failureText,
                    [](const Shown& name, const Shown& client) { return ORA_SHOWN(c_failedPlain, name, client); },
                    instance, clientName);
        });
    // Every answer other than eStarted counts as a failed start.
    return answer == ControlAgentLink::eStarted;
}

// Fetches nothing: it only empties the caller's token and ignores a null pointer.
void OraAgentBase::GetJobTokenFromControlProc(char* token)
{
    if (token)
        token[0] = '\0';
}
