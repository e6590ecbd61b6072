/*
 * Sets up and tears down the common state of an Oracle agent. The constructor nulls or zeroes
 * every member and builds three tables of owned text members, which Finalize hands to their
 * Release with a logging callback. Finalize runs in a fixed order: the texts, the job object, the
 * requester session, m_kysVH, the remaining texts and pCtrlSession. It nulls each pointer it
 * releases, so a later call only logs. Ev always yields an event object, and the name helpers
 * forward to AgentNames.
 */
#include "legacy/OraAgentBase.h"

#include <cstdarg>
#include <cstdio>
#include <cstring>

#include "agentshared/AgentNames.h"
#include "agentshared/RequesterSession.h"
#include "common/RawEventArguments.h"
#include "common/ShownFormat.h"
#include "event/EvEvent.h"
#include "info/KYPlatformInfo.h"
#include "job/OraJobObject.h"
#include "net/CKyNetwork.h"

namespace {
const char* const c_finalizeTag = "OraAgentBase::Finalize";
const char* const c_disconnectTag = "OraAgentBase::DisconnectFromHarrowen";
const int c_finalizeLevel = 2;
// m_oraMode holds this text until something else sets it.
const char* const c_unknownOraMode = "UNKNOWN";
// m_racInstanceId starts here rather than at zero.
const int c_firstRacInstance = 1;
}  // namespace

// Each table entry pairs a member's name with that member's address and a flag. The flag is true
// only for the connect and password entries. Finalize releases these members through the tables,
// so a text member left out of the tables is not released by Finalize.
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
      m_policyManagedRac(false),
      // clang-format off
      m_oracleTexts({{"m_oraObjNameList",     &m_oraObjNameList,     false},
                     {"m_oraHome",            &m_oraHome,            false},
                     {"m_oraConnect",         &m_oraConnect,         true},
                     {"m_oraName",            &m_oraName,            false},
                     {"m_oraPassword",        &m_oraPassword,        true},
                     {"m_oraService",         &m_oraService,         false},
                     {"m_oraSID",             &m_oraSID,             false},
                     {"m_oraUser",            &m_oraUser,            false},
                     {"m_ntDomain",           &m_ntDomain,           false},
                     {"m_ntPassword",         &m_ntPassword,         true},
                     {"m_oraTnsAdmin",        &m_oraTnsAdmin,        false},
                     {"m_oraVersion",         &m_oraVersion,         false},
                     {"m_oraError",           &m_oraError,           false},
                     {"m_oraPFilePath",       &m_oraPFilePath,       false},
                     {"m_oraControlFilePath", &m_oraControlFilePath, false},
                     {"m_oraLogFilePath",     &m_oraLogFilePath,     false},
                     {"m_rmanConnect",        &m_rmanConnect,        true},
                     {"m_rmanName",           &m_rmanName,           false},
                     {"m_rmanPassword",       &m_rmanPassword,       true},
                     {"m_rmanService",        &m_rmanService,        false},
                     {"m_rmanLog",            &m_rmanLog,            false}}),
      m_archiveTexts({{"m_lastArchFName",     &m_lastArchFName,      false},
                      {"m_firstArchFName",    &m_firstArchFName,     false},
                      {"m_archFileBkupDate",  &m_archFileBkupDate,   false}}),
      m_commandIdText({{"m_commandID",        &m_commandID,          false}})
// clang-format on
{
    // The fixed-size arrays and m_initArgs are zeroed here because the initializer list does not
    // cover them.
    std::memset(&m_initArgs, 0, sizeof(m_initArgs));
    std::memset(m_appIdText, 0, sizeof(m_appIdText));
    std::memset(m_oraMode, 0, sizeof(m_oraMode));
    // Copying at most size minus one bytes over the zeroed array keeps m_oraMode terminated even
    // if the text were longer.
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
    // The event object is only forgotten here, not deleted.
    m_event = nullptr;
}

// Callers always get a usable reference. When no job event is set, the first call makes a private
// event object and every later call reuses it.
EvEvent& OraAgentBase::Ev()
{
    if (m_event)
        return *m_event;
    if (!m_fallbackEvent)
        m_fallbackEvent.reset(new EvEvent());
    return *m_fallbackEvent;
}

namespace {

// Finalize's log. Finalize also runs from the destructor of an agent that
// never started, and without the job's event object it stays silent instead
// of logging to a private one.
class FinalizeLog {
public:
    FinalizeLog(EvEvent* event, long long jobId) : m_event(event), m_jobId(jobId) {}

    // A detail line at Finalize's level.
    void Step(const char* text) const
    {
        Write([text](EvEvent& event) { ORA_DEBUG_LVL(event, c_finalizeTag, c_finalizeLevel, "%s", text); });
    }
    void Released(const char* name) const
    {
        Write([name](EvEvent& event) { ORA_DEBUG_LVL(event, c_finalizeTag, c_finalizeLevel, "delete %s", name); });
    }
    // A plain debug line that names the job.
    void JobStep(const char* text) const
    {
        Write([this, text](EvEvent& event) { ORA_DEBUG(event, c_finalizeTag, "[%lld] %s", m_jobId, text); });
    }

private:
    // Every Step, Released and JobStep line goes through here, so all of them are dropped when the
    // tracker was made without an event.
    template <typename Line>
    void Write(const Line& line) const
    {
        if (m_event)
            line(*m_event);
    }

    EvEvent* m_event;
    long long m_jobId;
};

}  // namespace

// The flag is ignored. The job's id is taken from m_initArgs at entry, so it is still available
// after the members are released.
void OraAgentBase::Finalize(bool unused)
{
    const FinalizeLog log(m_event, m_initArgs.jobId);
    const auto released = [&log](const char* name) { log.Released(name); };
    log.Step("enter");
    m_oracleTexts.Release(released);
    m_oraInfoReturn.clear();
    m_rmanScript.clear();

    if (m_jobObject) {
        log.JobStep("delete m_jobObject.");
        // Deleted through its own type: its destructor is not virtual.
        std::default_delete<OraJobObject>()(m_jobObject);
        m_jobObject = nullptr;
    }
    // The call itself returns at once unless this run is a cross-check. It needs m_kysOA, so it
    // comes before m_kysVH is deleted.
    if (m_kysOA)
        DisconnectFromHarrowen();
    if (m_kysVH) {
        log.JobStep("delete m_kysVH...");
        delete m_kysVH;
        m_kysVH = nullptr;
        log.JobStep("after delete m_kysVH.");
    }
    m_archiveTexts.Release(released);
    if (m_databaseName) {
        log.Step("delete m_databaseName");
        m_databaseName = nullptr;
    }
    m_commandIdText.Release(released);
    // Nulling after the delete lets the destructor's second Finalize skip this block after a
    // derived agent already finalized.
    if (pCtrlSession) {
        log.Step("delete pCtrlSession");
        delete pCtrlSession;
        pCtrlSession = nullptr;
    }
    log.Step("exit");
}

int OraAgentBase::DisconnectFromHarrowen()
{
    // Only a cross-check run's requester waits for the agent to end the session;
    // it is ended even when the peer has already gone.
    if (!m_kysOA || m_backup != c_roleCrossCheck)
        return 0;
    // This logs through Ev(), unlike Finalize's silent log, so a private event object is made when
    // the job has none.
    ORA_DEBUG(Ev(), c_disconnectTag, "disconnect from Harrowen");
    RequesterSession::Close(Ev(), c_disconnectTag, m_kysOA);
    return 0;
}

// The host buffer is zeroed first, so the copied name is always terminated. m_harrowenView chooses
// which host name is asked for. On a nonzero answer the method returns -1 and serverName keeps its
// previous contents.
int OraAgentBase::GetServerName()
{
    char host[c_hostNameSize];
    std::memset(host, 0, sizeof(host));
    const KYPlatformInfo info;
    const int answer =
        m_harrowenView ? info.getVarnhubHostName(host, sizeof(host)) : info.getDunmereVHHostName(host, sizeof(host));
    if (answer != 0)
        return -1;
    // This copies c_hostNameSize bytes whole, so serverName must hold at least that many.
    std::memcpy(m_initArgs.serverName, host, sizeof(host));
    return 0;
}

// This and the next two methods only pass their arguments on to AgentNames and return its result.
int OraAgentBase::GetTrelvanBasePath(char* buffer, size_t size) { return AgentNames::TrelvanBasePath(buffer, size); }

int OraAgentBase::GetMachineName(char* buffer, size_t size, const char* name)
{
    return AgentNames::MachineName(buffer, size, name);
}

int OraAgentBase::ParseNameList(int count, const char* text, const char* const* names, char** values, size_t valueSize)
{
    return AgentNames::ParseNameList(count, text, names, values, valueSize);
}

// Close, RecvOraParams and ParseAgentSpecificArgs do nothing and report 0. ParseAgentSpecificArgs
// ignores its arguments.
int OraAgentBase::Close() { return 0; }

int OraAgentBase::RecvOraParams() { return 0; }

int OraAgentBase::ParseAgentSpecificArgs(int argc, char** argv) { return 0; }
