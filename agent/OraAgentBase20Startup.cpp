/*
 * Sets up an Oracle agent for a run. Initialize0 reads the debug switch, which later decides
 * whether InitEventArgs logs the arguments and checks the install and temporary paths, and whether
 * DebugWait pauses. Initialize1 calls InitEventArgs to settle the event object, make the context
 * once, parse the job manager's arguments and resolve the server name. It then fills in the client
 * name and host, the controlling client and the run status. A command-line run (one argument or
 * none) also takes its database name, phase and source client from the environment. The job id,
 * wait limits and context initialization come last.
 */
#include "agent/OraAgentBase20.h"

#include <cstdlib>
#include <cstring>

#include "agentshared/AgentNames.h"
#include "agentshared/AgentStartup.h"
#include "agentshared/AgentWords.h"
#include "agentshared/JobWords.h"
#include "agentshared/ShownFirstError.h"
#include "common/RawEventArguments.h"
#include "common/ShownFormat.h"
#include "event/EvEvent.h"
#include "info/HostNames.h"
#include "info/KYPI_Focus.h"
#include "info/KyPaths.h"
#include "util/KyEnvironment.h"

namespace {

using agentword::c_defaultDbName;
using agentword::c_hostWord;
using agentword::c_mainHostWord;
using agentword::c_oraSidVariable;
using agentword::c_srcClientVariable;

// Read after the SID variable, so when both are set and fit, this value is the database name that
// stays.
const char* const c_mySqlInstanceVariable = "KyMySQLSBTInstance";
// Initialize1's full signature, passed as the first argument of AgentStartup::LookUpSourceClient.
const char* const c_initialize1Signature = "int OraAgentBase20::Initialize1(int, char**, EvEvent*, const char*, int, "
                                           "ContextInitType_t, char*, bool, unsigned long long, uint32_t)";

// Copies a name into the caller's fixed database-name buffer within its size.
void CopyDbName(char* dbName, const char* value)
{
    // Bounded to one byte below the buffer so the NUL always fits: with c_dbNameSize 32, a 40-byte
    // name keeps its first 31 bytes. memmove stays correct even if the two buffers overlap.
    const size_t length = strnlen(value, OraAgentBase20::c_dbNameSize - 1);
    std::memmove(dbName, value, length);
    dbName[length] = '\0';
}

}  // namespace

// Only the debug switch is read here; argc and argv are not used, and the answer is always 0.
int OraAgentBase20::Initialize0(int argc, char** argv, const char* valueName, bool defaultDebug, const char* section)
{
    m_debug = AgentStartup::DebugSwitch(valueName, defaultDebug, false, section);
    return 0;
}

void OraAgentBase20::DebugWait(uint32_t milliseconds)
{
    // Does nothing unless Initialize0 found the debug switch on.
    if (m_debug)
        AgentStartup::DebugWait(milliseconds, false);
}

int OraAgentBase20::InitEventArgs(int argc, char** argv, EvEvent* event, const char* logName, int eventValue,
                                  unsigned long long jobMode, ContextInitType_t initType)
{
    // Forwards with no database name and the data phase (logs false).
    return InitEventArgs(argc, argv, event, logName, eventValue, jobMode, initType, nullptr, false);
}

int OraAgentBase20::InitEventArgs(int argc, char** argv, EvEvent* event, const char* logName, int eventValue,
                                  unsigned long long jobMode, ContextInitType_t initType, char* dbName, bool logs)
{
    const char* tag = "::InitEventArgs";
    // A caller's event is only borrowed. Without one, an owned event is made and kept in
    // m_ownedEvent so it lives as long as the agent, and m_event points to whichever is in use.
    if (event) {
        m_event = event;
    } else {
        m_ownedEvent.reset(new EvEvent());
        m_event = m_ownedEvent.get();
        if (!m_event->initialize(eventValue, EvDebug::getLogId(logName), 0, nullptr, ""))
            return ORA_FIRST_ERR(*this, tag, true, "failed to initialize events");
    }

    // Debug runs only: a missing install or temporary path stops here with -1, before any context
    // is made.
    if (m_debug) {
        AgentStartup::LogArguments(Ev(), tag, argc, argv);
        char home[AgentNames::c_pathBufferSize];
        char temp[AgentNames::c_pathBufferSize];
        if (GetTrelvanBasePath(home, sizeof(home)) != 0 || GetTrelvanBaseTempPath(temp, sizeof(temp)) != 0) {
            ORA_ERROR(Ev(), tag, "install or temporary directory not found");
            return -1;
        }
    }

    // A context made earlier is kept, so a second call does not replace it.
    if (!m_context) {
        m_context = CreateContext(argc, argv, jobMode, logName, m_event, initType, dbName, logs);
        if (!m_context) {
            ORA_ERROR(Ev(), tag, "CreateContext failed");
            return -1;
        }
    }

    // More than one argument means a job manager run, and the arguments are kept for later use.
    // Only a ParseArgs failure is fatal; an agent-specific parse failure is only logged.
    if (argc > 1) {
        m_argc = argc;
        m_argv = argv;
        if (ParseArgs(argc, argv) == -1)
            return ORA_FIRST_ERR(*this, tag, true, "ParseArgs failed");
        if (ParseAgentSpecificArgs(argc, argv) == -1)
            ORA_ERROR(Ev(), tag, "ParseAgentSpecificArgs returned KY_ORA_ERROR");
    } else {
        m_context->SetClientName(KYPI_Focus::getFocusClientName(true));
    }

    // After option parsing: the configured host name wins over any "-vh".
    if (GetServerName() != 0)
        return ORA_FIRST_ERR(*this, tag, true, "GetServerName() failed");
    return 0;
}

int OraAgentBase20::Initialize1(int argc, char** argv, EvEvent* event, const char* logName, int eventValue,
                                ContextInitType_t initType, char* dbName, bool logs, unsigned long long jobMode,
                                uint32_t copyPrecedence)
{
    const char* tag = "::Initialize1";
    // Stored first because the context initialization at the end of this method uses it.
    m_initType = initType;

    // With no arguments the log name is not used as the event log's name; it is copied into
    // sap_backup_filename instead, truncated to fit.
    if (InitEventArgs(argc, argv, event, argc == 0 ? "" : logName, eventValue, jobMode, initType, dbName, logs) != 0)
        return ORA_FIRST_ERR(*this, tag, true, "InitEventArgs failed");

    if (argc == 0) {
        const char* name = logName ? logName : "";
        const size_t length = strnlen(name, sizeof(sap_backup_filename) - 1);
        std::memcpy(sap_backup_filename, name, length);
        sap_backup_filename[length] = '\0';
    }

    OraBaseContext& ctx = *m_context;
    // Falls back to the focus client when neither the arguments nor the context gave a name.
    if (ctx.GetClientName().empty())
        ctx.SetClientName(KYPI_Focus::getFocusClientName(true));

    // Outside executable mode the client needs a host. When GetHostName fails, the lookup's errors
    // are recorded without returning. The method returns -1 only if the client was not found or
    // its host could not be read. A client that was found and read but has no host goes on with an
    // empty host name.
    if (!(jobMode & OraBaseContext::eJmExecutableMode) && ctx.GetClientHostName().empty()) {
        const std::string clientName = ctx.GetClientName();
        std::string hostName;
        if (GetHostName(clientName, hostName) != 0) {
            const AgentStartup::ClientHost client = AgentStartup::LookUp(clientName);
            if (!client.found)
                ORA_FIRST_ERR(*this, tag, true, "client = [%s] lookup failed", clientName);
            hostName = client.host;
            if (hostName.empty())
                ORA_FIRST_ERR(*this, tag, true, "Hostname for the client=[%s] cannot be retrieved", clientName);
            // A client that the server knows without a host name goes on; one
            // that could not be asked would run the job under no host.
            if (!client.found || !client.hostRead)
                return -1;
        }
        ctx.SetClientHostName(hostName);
    }

    // Without a host word, an empty name is still converted and stored.
    if (argc > 0) {
        std::string ctrlHost;
        // Another word's value is no host word.
        if (const char* host = oraagent::FirstWordValue(argc, argv, {c_mainHostWord, c_hostWord}))
            ctrlHost = host;
        ctx.SetCtrlClientName(ConvertCtrlClientToMangledName(ctrlHost, nullptr));
    }

    // The caller's bits are combined with those the context already holds.
    const unsigned long long mode = jobMode | ctx.GetJobMode();
    // ownDbName lives only in this block, and dbName points to it only while the block runs.
    if (argc > 1) {
        ctx.SetRunStatus(eRunStatusJobManager);
    } else {
        ctx.SetRunStatus(eRunStatusCommandLine);
        char ownDbName[c_dbNameSize];
        if (!dbName) {
            CopyDbName(ownDbName, c_defaultDbName);
            dbName = ownDbName;
        }
        ctx.SetJobMode(mode);
        char value[c_dbNameSize];
        // For a backup, ORACLE_SID replaces the name only when its length is between 1 and
        // c_oraSidMaxLength. The job then gets the logs phase or the data phase bit.
        if (mode & OraBaseContext::eJmBackup) {
            const size_t sidLength = GETENVIRONMENTVARIABLE(c_oraSidVariable, value, sizeof(value));
            if (sidLength != 0 && sidLength <= agentword::c_oraSidMaxLength)
                CopyDbName(dbName, value);
            ctx.AddJobMode(logs ? OraBaseContext::eJmLogsPhase : OraBaseContext::eJmDataPhase);
        }
        // Only a length below the buffer's size is taken.
        const size_t length = GETENVIRONMENTVARIABLE(c_mySqlInstanceVariable, value, sizeof(value));
        if (length != 0 && length < sizeof(value))
            CopyDbName(dbName, value);

        char srcClient[agentword::c_srcClientBufferSize];
        srcClient[0] = '\0';
        const size_t srcLength = GETENVIRONMENTVARIABLE(c_srcClientVariable, srcClient, sizeof(srcClient));
        // The source client from the environment replaces both the client name and its host, under
        // the same found and host-read rule as above.
        if (srcLength != 0 && srcLength < sizeof(srcClient) && !(mode & OraBaseContext::eJmExecutableMode)) {
            const AgentStartup::ClientHost client = AgentStartup::LookUpSourceClient(c_initialize1Signature, srcClient);
            if (!client.found)
                ORA_FIRST_ERR(*this, tag, true, "client=%s lookup failed.", srcClient);
            ctx.SetClientName(srcClient);
            if (client.host.empty())
                ORA_FIRST_ERR(*this, tag, true, "HostName for the client=%s could not be retrieved.", srcClient);
            ctx.SetClientHostName(client.host);
            if (!client.found || !client.hostRead)
                return -1;
        }

        // Executable mode skips receiving the command-line arguments.
        if (!(mode & OraBaseContext::eJmExecutableMode) && RecvArgsForCommandLine(dbName) != 0)
            return ORA_FIRST_ERR(*this, tag, true, "RecvArgsForCommandLine failed");

        // Copy precedence is set only for a restore or cross-check job, and only when it is not 0.
        if ((ctx.GetJobMode() & (OraBaseContext::eJmRestore | OraBaseContext::eJmCrossCheck)) && copyPrecedence != 0)
            ctx.SetCopyPrec(static_cast<int>(copyPrecedence));
    }

    Ev().setJobId(static_cast<uint64_t>(ctx.GetJobId()));

    m_totalBytesDiff = AgentStartup::TotalBytesDiff(false);
    const eRunStatus status = ctx.GetRunStatus();
    // Command-line and command-id runs pass true as the second argument of SecondsToWait.
    m_secondsToWait =
        AgentStartup::SecondsToWait(false, status == eRunStatusCommandLine || status == eRunStatusCommandId);

    // An auto-discover job gets only a basic context and answers 0 whatever the result, without a
    // browser.
    if (ctx.GetJobMode() & OraBaseContext::eJmAutoDiscover) {
        ctx.Initialize(eContextInitBasic);
        return 0;
    }
    TAVError err = ctx.Initialize(m_initType);
    if (err.IsError())
        return ORA_FIRST_ERR(*this, tag, false, "Initializing context failed");
    // The browser is made only for a full initialization; its failure is logged but still answers
    // 0.
    if (m_initType == eContextInitFull) {
        err = InitializeBrowser();
        if (err.IsError())
            ORA_ERROR(Ev(), tag, "Browser initialize failed");
    }
    return 0;
}
