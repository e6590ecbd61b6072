#include "legacy/OraAgentBase.h"

#include <cstdarg>
#include <cstdio>
#include <cstring>

#include "agentshared/AgentNames.h"
#include "agentshared/OraConnectString.h"
#include "agentshared/RequesterSession.h"
#include "event/EvEvent.h"
#include "info/KYPlatformInfo.h"
#include "job/OraJobObject.h"
#include "net/CKyNetwork.h"

namespace {
const char* const c_finalizeTag = "OraAgentBase::Finalize";
const char* const c_disconnectTag = "OraAgentBase::DisconnectFromHarrowen";
const int c_finalizeLevel = 2;
const char* const c_unknownOraMode = "UNKNOWN";
const int c_firstRacInstance = 1;
}  // namespace

OraAgentBase::OraAgentBase()
    : m_backup(0), m_debug(false), m_spare1(0), m_event(nullptr), m_kysVH(nullptr), m_kysOA(nullptr),
      m_rmanConnect(nullptr), m_rmanName(nullptr), m_rmanPassword(nullptr), m_rmanService(nullptr), m_spare2(0),
      m_argc(0), m_argv(nullptr), m_oraError(nullptr), m_oraObjNameList(nullptr), m_oraHome(nullptr),
      m_oraConnect(nullptr), m_oraName(nullptr), m_oraPassword(nullptr), m_oraService(nullptr), m_oraSID(nullptr),
      m_oraUser(nullptr), m_ntDomain(nullptr), m_ntPassword(nullptr), m_oraTnsAdmin(nullptr), m_oraVersion(nullptr),
      m_spare3(nullptr), m_oraPFilePath(nullptr), m_oraControlFilePath(nullptr), m_oraLogFilePath(nullptr),
      m_rmanLog(nullptr), m_runStatus(0), m_backupLevel(0), m_dataBackup(false), m_logsBackup(false),
      m_ctrlFileRestore(false), m_dataRestore(false), m_spare4(0), m_jobObject(nullptr), m_bytesDone(0),
      m_bytesReported(0), m_filesDone(0), m_filesReported(0), m_totalBytesDiff(0), m_harrowenView(false),
      m_fullOfflineBackup(false), m_restart(false), m_lastArchFName(nullptr), m_firstArchFName(nullptr),
      m_archFileBkupDate(nullptr), m_selOnlineLogStreams(0), m_selOnlineLogArchGroupId(0), m_secondsToWait(0),
      m_dbid(0), m_racClientId(0), m_racInstTokenId(0), m_databaseName(nullptr), m_isVexCmdOracleJob(false),
      m_snap(false), m_snapToTape(false), m_snapJobId(0), m_dfFlag(false), m_srcInstanceId(0),
      m_racInstanceId(c_firstRacInstance), m_racInstStreams(0), m_tableRestore(false), m_tableBrowse(false),
      m_preview(false), m_snapClone(false), m_taskId(0), m_guiSeqNum(0), m_backupAttrib(0), m_lastUpdateTime(0),
      m_spare5(0), m_commandID(nullptr), m_spare6(0), pCtrlSession(nullptr), m_channelNumber(0), m_spare7(0),
      m_vss(false), m_spare8(0), m_spare9(0), m_cmdLineJob(0), m_racOneNode(false), m_startedByJobManager(false),
      m_policyManagedRac(false)
{
    std::memset(&m_initArgs, 0, sizeof(m_initArgs));
    std::memset(m_appIdText, 0, sizeof(m_appIdText));
    std::memset(m_oraMode, 0, sizeof(m_oraMode));
    std::strncpy(m_oraMode, c_unknownOraMode, sizeof(m_oraMode) - 1);
    std::memset(m_firstErr, 0, sizeof(m_firstErr));
    std::memset(m_clientHostName, 0, sizeof(m_clientHostName));
    std::memset(m_clientName, 0, sizeof(m_clientName));
    std::memset(m_ctrlHostName, 0, sizeof(m_ctrlHostName));
    std::memset(m_qhHostName, 0, sizeof(m_qhHostName));
    std::memset(m_spareName, 0, sizeof(m_spareName));
    std::memset(m_jmToken, 0, sizeof(m_jmToken));
    std::memset(m_failureText, 0, sizeof(m_failureText));
}

OraAgentBase::~OraAgentBase()
{
    // This class's own release, not a derived agent's: the derived part is gone.
    OraAgentBase::Finalize(false);
    m_event = nullptr;
}

EvEvent& OraAgentBase::Ev()
{
    if (m_event)
        return *m_event;
    if (!m_fallbackEvent)
        m_fallbackEvent.reset(new EvEvent());
    return *m_fallbackEvent;
}

void OraAgentBase::ReleaseText(const char* name, char*& text)
{
    if (!text)
        return;
    if (m_event)
        m_event->DebugLvl(c_finalizeTag, c_finalizeLevel, "delete %s", name);
    delete[] text;
    text = nullptr;
}

void OraAgentBase::ReleaseSecret(const char* name, char*& text)
{
    // Passwords and the connect texts that carry them leave no copy in freed memory.
    if (text)
        OraConnectString::Wipe(text, std::strlen(text));
    ReleaseText(name, text);
}

void OraAgentBase::Finalize(bool unused)
{
    if (m_event)
        m_event->DebugLvl(c_finalizeTag, c_finalizeLevel, "enter");
    ReleaseText("m_oraObjNameList", m_oraObjNameList);
    ReleaseText("m_oraHome", m_oraHome);
    ReleaseSecret("m_oraConnect", m_oraConnect);
    ReleaseText("m_oraName", m_oraName);
    ReleaseSecret("m_oraPassword", m_oraPassword);
    ReleaseText("m_oraService", m_oraService);
    ReleaseText("m_oraSID", m_oraSID);
    ReleaseText("m_oraUser", m_oraUser);
    ReleaseText("m_ntDomain", m_ntDomain);
    ReleaseSecret("m_ntPassword", m_ntPassword);
    ReleaseText("m_oraTnsAdmin", m_oraTnsAdmin);
    m_oraInfoReturn.clear();
    ReleaseText("m_oraVersion", m_oraVersion);
    ReleaseText("m_oraError", m_oraError);
    ReleaseText("m_oraPFilePath", m_oraPFilePath);
    ReleaseText("m_oraControlFilePath", m_oraControlFilePath);
    ReleaseText("m_oraLogFilePath", m_oraLogFilePath);
    ReleaseSecret("m_rmanConnect", m_rmanConnect);
    ReleaseText("m_rmanName", m_rmanName);
    ReleaseSecret("m_rmanPassword", m_rmanPassword);
    ReleaseText("m_rmanService", m_rmanService);
    m_rmanScript.clear();
    ReleaseText("m_rmanLog", m_rmanLog);

    if (m_jobObject) {
        if (m_event)
            m_event->Debug(c_finalizeTag, "[%lld] delete m_jobObject.", m_initArgs.jobId);
        // Deleted through its own type: its destructor is not virtual.
        std::default_delete<OraJobObject>()(m_jobObject);
        m_jobObject = nullptr;
    }
    if (m_kysOA)
        DisconnectFromHarrowen();
    if (m_kysVH) {
        if (m_event)
            m_event->Debug(c_finalizeTag, "[%lld] delete m_kysVH...", m_initArgs.jobId);
        delete m_kysVH;
        m_kysVH = nullptr;
        if (m_event)
            m_event->Debug(c_finalizeTag, "[%lld] after delete m_kysVH.", m_initArgs.jobId);
    }
    ReleaseText("m_lastArchFName", m_lastArchFName);
    ReleaseText("m_firstArchFName", m_firstArchFName);
    ReleaseText("m_archFileBkupDate", m_archFileBkupDate);
    if (m_databaseName) {
        if (m_event)
            m_event->DebugLvl(c_finalizeTag, c_finalizeLevel, "delete m_databaseName");
        m_databaseName = nullptr;
    }
    ReleaseText("m_commandID", m_commandID);
    if (pCtrlSession) {
        if (m_event)
            m_event->DebugLvl(c_finalizeTag, c_finalizeLevel, "delete pCtrlSession");
        delete pCtrlSession;
        pCtrlSession = nullptr;
    }
    if (m_event)
        m_event->DebugLvl(c_finalizeTag, c_finalizeLevel, "exit");
}

int OraAgentBase::DisconnectFromHarrowen()
{
    // Only a cross-check run's requester waits for the agent to end the session;
    // it is ended even when the peer has already gone.
    if (!m_kysOA || m_backup != c_roleCrossCheck)
        return 0;
    Ev().Debug(c_disconnectTag, "disconnect from Harrowen");
    RequesterSession::Close(Ev(), c_disconnectTag, m_kysOA);
    return 0;
}

int OraAgentBase::GetServerName()
{
    char host[c_hostNameSize];
    std::memset(host, 0, sizeof(host));
    const KYPlatformInfo info;
    const int answer =
        m_harrowenView ? info.getVarnhubHostName(host, sizeof(host)) : info.getDunmereVHHostName(host, sizeof(host));
    if (answer != 0)
        return -1;
    std::memcpy(m_initArgs.serverName, host, sizeof(host));
    return 0;
}

int OraAgentBase::GetTrelvanBasePath(char* buffer, size_t size) { return AgentNames::TrelvanBasePath(buffer, size); }

int OraAgentBase::GetMachineName(char* buffer, size_t size, const char* name)
{
    return AgentNames::MachineName(buffer, size, name);
}

int OraAgentBase::ParseNameList(int count, const char* text, const char* const* names, char** values, size_t valueSize)
{
    return AgentNames::ParseNameList(count, text, names, values, valueSize);
}

int OraAgentBase::Close() { return 0; }

int OraAgentBase::RecvOraParams() { return 0; }

int OraAgentBase::ParseAgentSpecificArgs(int argc, char** argv) { return 0; }
