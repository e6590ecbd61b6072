/*
 * Starts the agent in stages. Initialize0 picks the debug switch and the server view. Initialize1
 * calls InitEventArgs, which sets up events, parses the command line and looks up the server name.
 * It then fills the client, client host and control host names and settles the run's role and job
 * mode. More than one argument means a job-manager run whose role is the first role bit of the
 * parsed mode. Otherwise the run is a command-line one: its mode comes from the caller, its SID
 * and source client from the environment, and the rest from RecvArgsForCommandLine.
 */
#include "legacy/OraAgentBase.h"

#include <cstring>
#include <new>
#include <string>

#include "agentshared/AgentNames.h"
#include "agentshared/AgentStartup.h"
#include "agentshared/AgentWords.h"
#include "agentshared/JobWords.h"
#include "agentshared/ShownFirstError.h"
#include "common/RawEventArguments.h"
#include "common/ShownFormat.h"
#include "common/ShownText.h"
#include "dbcontext/RunStatus.h"
#include "event/EvEvent.h"
#include "info/HostNames.h"
#include "info/KYPI_Focus.h"
#include "info/KyPaths.h"
#include "util/KyEnvironment.h"

namespace {

using agentword::c_defaultDbName;
using agentword::c_hostWord;
using agentword::c_oraSidVariable;
using agentword::c_srcClientVariable;

const char* const c_initEventArgsTag = "OraAgentBase::InitEventArgs";
const char* const c_initialize1Tag = "OraAgentBase::Initialize1";
// Text passed to LookUpSourceClient with the client name.
const char* const c_initialize1Signature = "int OraAgentBase::Initialize1(int, char**, EvEvent*, const char*, int, "
                                           "char*, bool, int, uint32_t)";
// The server-side agent names its debug value so, and reads the server view.
const char* const c_serverDebugValue = "sHARROWEN";
// Event value used instead of the caller's for a preview run.
const int c_previewEventValue = 1;

// The role of a job-manager run: the first of these bits that its job mode carries.
const uint32_t c_roleOrder[] = {OraAgentBase::c_roleBackup, OraAgentBase::c_roleRestore, OraAgentBase::c_roleDiscovery,
                                OraAgentBase::c_roleCrossCheck};

// How much of a name too long for its member a failure shows.
const size_t c_longNameShown = 64;

// 1 is Backup, 2 is Restore, and every other value, 0 included, is CrossCheck.
const char* ModeName(int mode) { return mode == 1 ? "Backup" : mode == 2 ? "Restore" : "CrossCheck"; }

}  // namespace

// A name longer than its fixed member is a failure, not a cut name that would
// name another host.
bool OraAgentBase::CopyName(const char* tag, const char* what, const std::string& value, char* member, size_t size)
{
    // A 64-byte member takes at most 63 characters; the error shows the name through ShownText,
    // limited by c_longNameShown.
    if (value.size() >= size) {
        ORA_FIRST_ERR(*this, tag, true, "%s [%s] is longer than %zu characters", what,
                      ShownText::Of(value, c_longNameShown), size - 1);
        return false;
    }
    std::memcpy(member, value.c_str(), value.size() + 1);
    return true;
}

int OraAgentBase::Initialize0(int argc, char** argv, const char* valueName, bool defaultDebug, const char* section)
{
    // Only the exact server debug value name turns the server view on; a null name leaves it off.
    m_harrowenView = valueName && std::strcmp(valueName, c_serverDebugValue) == 0;
    m_debug = AgentStartup::DebugSwitch(valueName, defaultDebug, m_harrowenView, section);
    return 0;
}

void OraAgentBase::DebugWait(uint32_t milliseconds)
{
    if (m_debug)
        AgentStartup::DebugWait(milliseconds, m_harrowenView);
}

int OraAgentBase::InitEventArgs(int argc, char** argv, EvEvent* event, const char* logName, int eventValue)
{
    const char* tag = c_initEventArgsTag;
    // A caller's event is used as given. Otherwise the agent makes its own, keeps it in
    // m_ownedEvent and initialises it.
    if (event) {
        SetEvent(event);
    } else {
        m_ownedEvent.reset(new (std::nothrow) EvEvent());
        if (!m_ownedEvent)
            return -1;
        SetEvent(m_ownedEvent.get());
        // Preview runs log under the preview event value instead of the caller's.
        const int value = m_preview ? c_previewEventValue : eventValue;
        if (!m_ownedEvent->initialize(value, EvDebug::getLogId(logName ? logName : ""), 0, nullptr, ""))
            return ORA_FIRST_ERR(*this, tag, true, "failed to initialize events");
        ORA_DEBUG(Ev(), tag, "events initialized");
    }

    if (m_debug) {
        AgentStartup::LogArguments(Ev(), tag, argc, argv);
        char path[AgentNames::c_pathBufferSize];
        // In debug runs a failed path lookup fails the whole start, not only the log line.
        if (GetTrelvanBasePath(path, sizeof(path)) != 0)
            return -1;
        ORA_DEBUG(Ev(), tag, "GetTrelvanBasePath() returned[%s]", path);
        if (GetTrelvanBaseTempPath(path, sizeof(path)) != 0)
            return -1;
        ORA_DEBUG(Ev(), tag, "GetTrelvanBaseTempPath() returned[%s]", path);
    }

    // Arguments are parsed here, after events exist, so parse errors can be logged. A failure of
    // ParseAgentSpecificArgs is only logged. With no arguments the client name comes from the
    // local focus client.
    if (argc > 1) {
        m_argc = argc;
        m_argv = argv;
        if (ParseArgs(argc, argv) == -1)
            return ORA_FIRST_ERR(*this, tag, true, "ParseArgs failed");
        if (ParseAgentSpecificArgs(argc, argv) == -1)
            ORA_ERROR(Ev(), tag, "ParseAgentSpecificArgs returned KY_ORA_ERROR");
    } else if (!CopyName(tag, "local client name", KYPI_Focus::getFocusClientName(true), m_clientName,
                         sizeof(m_clientName))) {
        return -1;
    }

    ORA_DEBUG_LVL(Ev(), tag, 2, "Get ServerName() for client=[%s] ...", m_clientName);
    // The server name is looked up on both paths, after the client name is known.
    if (GetServerName() != 0)
        return ORA_FIRST_ERR(*this, tag, true, "GetServerName() failed");
    ORA_DEBUG_LVL(Ev(), tag, 2, "Got ServerName=[%s]", m_initArgs.serverName);
    return 0;
}

bool OraAgentBase::LookUpClientHost(const char* tag, const std::string& clientName, bool sourceClient)
{
    const AgentStartup::ClientHost client = sourceClient
                                                ? AgentStartup::LookUpSourceClient(c_initialize1Signature, clientName)
                                                : AgentStartup::LookUp(clientName);
    // Both problems are recorded before the decision, so a missing host is logged even for a
    // client that was found.
    if (!client.found)
        ORA_FIRST_ERR(*this, tag, true, "client=%s lookup failed.", clientName);
    if (client.host.empty())
        ORA_FIRST_ERR(*this, tag, true, "HostName for the client=%s could not be retrieved.", clientName);
    // A client known without a host name goes on; one that could not be asked
    // would leave this run without the host its control agent runs on.
    if (!client.found || !client.hostRead)
        return false;
    return CopyName(tag, "client host name", client.host, m_clientHostName, sizeof(m_clientHostName));
}

int OraAgentBase::Initialize1(int argc, char** argv, EvEvent* event, const char* logName, int eventValue, char* dbName,
                              bool logsBackup, int mode, uint32_t copyPrecedence)
{
    const char* tag = c_initialize1Tag;
    if (InitEventArgs(argc, argv, event, logName, eventValue) != 0)
        return ORA_FIRST_ERR(*this, tag, true, "InitEventArgs failed");

    // A client name from the command line is kept; only an empty one is filled from the local
    // focus client.
    if (m_clientName[0] == '\0' &&
        !CopyName(tag, "local client name", KYPI_Focus::getFocusClientName(true), m_clientName, sizeof(m_clientName)))
        return -1;

    if (m_clientHostName[0] == '\0') {
        std::string host;
        // GetHostName is tried first; if it fails, the client lookup is the fallback, and a
        // failure there fails the start.
        if (GetHostName(m_clientName, host) != 0) {
            if (!LookUpClientHost(tag, m_clientName, false))
                return -1;
        } else if (!CopyName(tag, "client host name", host, m_clientHostName, sizeof(m_clientHostName))) {
            return -1;
        }
    }

    if (argc > 0) {
        // Another word's value is no host word.
        if (const char* host = oraagent::FirstWordValue(argc, argv, {c_hostWord})) {
            if (!CopyName(tag, "control host name", host, m_ctrlHostName, sizeof(m_ctrlHostName)))
                return -1;
            ORA_DEBUG(Ev(), tag, "Found CTRL HostName: %s from command line args", m_ctrlHostName);
        }
        // Without a host word the control host is the client host; the whole member is copied,
        // terminator included.
        if (m_ctrlHostName[0] == '\0')
            std::memcpy(m_ctrlHostName, m_clientHostName, sizeof(m_ctrlHostName));
        ORA_DEBUG(Ev(), tag, "ClientHostName=%s CtrlHostName=%s, ServerHostName=%s", m_clientHostName, m_ctrlHostName,
                  m_initArgs.serverName);
    }

    ORA_DEBUG(Ev(), tag, "getting args (for %s case) db_name=[%s] logsBackup=[%d] mode=%d[%s] ...",
              argc > 1 ? "GUI" : "Command Line", dbName ? dbName : "(null)", logsBackup ? 1 : 0, mode, ModeName(mode));

    if (argc > 1) {
        m_runStatus = eRunStatusJobManager;
        // The role comes from the job mode only when none was set before. A mode that carries both
        // the backup and the restore bits gets backup, the first in c_roleOrder.
        if (m_initArgs.jobMode != 0 && m_backup == 0) {
            for (uint32_t role : c_roleOrder) {
                if (m_initArgs.jobMode & role) {
                    m_backup = role;
                    break;
                }
            }
        }
    } else {
        // A run started by RMAN through the media library.
        m_runStatus = eRunStatusCommandLine;
        // A zero mode keeps whatever role was set before.
        if (mode != 0)
            m_backup = static_cast<uint32_t>(mode);
        // Sized to the SID limit so that the environment SID copied below fits.
        char ownDbName[agentword::c_oraSidMaxLength + 1];
        if (!dbName) {
            std::memcpy(ownDbName, c_defaultDbName, std::strlen(c_defaultDbName) + 1);
            dbName = ownDbName;
            ORA_DEBUG(Ev(), tag, "Test: assign db_name=[%s]", dbName);
        }
        // A command-line run's job mode is its role value itself.
        m_initArgs.jobMode = m_backup;
        if (m_backup == c_roleBackup) {
            char sid[agentword::c_valueBufferSize];
            // An unset or over-long variable leaves dbName unchanged; a SID of exactly the limit
            // length is copied with its terminator.
            const size_t length = GETENVIRONMENTVARIABLE(c_oraSidVariable, sid, sizeof(sid));
            // The caller's buffer holds agentword::c_oraSidMaxLength characters and the terminator.
            if (length != 0 && length <= agentword::c_oraSidMaxLength) {
                ORA_DEBUG(Ev(), tag, "db_name=[%s] KyOraSID=[%s].", dbName, sid);
                std::memcpy(dbName, sid, length + 1);
            }
            // A command-line backup is either a logs or a data backup, never both.
            if (logsBackup)
                m_logsBackup = true;
            else
                m_dataBackup = true;
        }
        // Also covers argc 0, where the control-host block above was skipped.
        if (m_ctrlHostName[0] == '\0') {
            std::memcpy(m_ctrlHostName, m_clientHostName, sizeof(m_ctrlHostName));
            ORA_DEBUG(Ev(), tag, "Setting TRL HostName: %s for eRUN_EM job ", m_ctrlHostName);
        }
        char srcClient[agentword::c_srcClientBufferSize];
        const size_t srcLength = GETENVIRONMENTVARIABLE(c_srcClientVariable, srcClient, sizeof(srcClient));
        // The source client's host replaces the client host, and a failed lookup fails the start.
        if (srcLength != 0 && srcLength < sizeof(srcClient)) {
            ORA_DEBUG(Ev(), tag, "Found KySrcClient: %s", srcClient);
            if (!LookUpClientHost(tag, srcClient, true))
                return -1;
            ORA_DEBUG(Ev(), tag, "Setting Client HostName: %s ", m_clientHostName);
        }
        if (RecvArgsForCommandLine(dbName) != 0)
            return ORA_FIRST_ERR(*this, tag, true, "RecvArgsForCommandLine failed");
        // Copy precedence applies only to runs that are not backups, and only when the caller
        // gives a nonzero value.
        if (m_backup != c_roleBackup && copyPrecedence != 0) {
            m_initArgs.restoreArgs.copy = copyPrecedence;
            ORA_DEBUG(Ev(), tag, "got a value for m_initArgs.restoreArgs.copy=%u.", copyPrecedence);
        }
    }

    // Set after both paths, so later events carry whichever job id they produced.
    Ev().setJobId(static_cast<uint64_t>(m_initArgs.jobId));

    m_totalBytesDiff = AgentStartup::TotalBytesDiff(m_harrowenView);
    ORA_DEBUG(Ev(), tag, "m_totalBytesDiff=[%lld].", m_totalBytesDiff);
    // Command-line and command-id runs count as one case for the wait; a job-manager run passes
    // false.
    m_secondsToWait = AgentStartup::SecondsToWait(m_harrowenView, m_runStatus == eRunStatusCommandLine ||
                                                                      m_runStatus == eRunStatusCommandId);
    ORA_DEBUG(Ev(), tag, "secondsToWait=%d mode=%d m_backup=%u.", m_secondsToWait, mode, m_backup);
    return 0;
}
