#include "agent/OraAgentBase20.h"

#include <cstdarg>
#include <cstdio>
#include <cstring>

#include "event/EvEvent.h"
#include "job/OraJobObject.h"
#include "jobmgr/KYJobClient.h"

namespace {

const char* const c_tag = "::JobObjectInitialize";
const size_t c_firstErrTextMax = 1021;
const int32_t c_hanaFirstErrEvent = 0x12000092;
const int32_t c_hanaFirstErrSeverity = 6;
const EvMessageType c_pendingMessageType = 300;
const unsigned long long c_hanaCloneJobMode = OraBaseContext::eJmRestore;
const int32_t c_jobObjectInitCount = 1;

const char* const c_errOscMarkerCreate = "Internal Error: Failed to create OSC Log backup registry ";
const char* const c_errOscMarkerDelete = "Error: [Failed to delete registry]";
const char* const c_errNoJobClient = "Error: [Process running out of memory]";
const char* const c_errJobManager = "Error: [Communication with Job Manager failed]";

int Fail(std::string* errorText, const char* text)
{
    if (errorText)
        *errorText = text;
    return -1;
}

}  // namespace

int OraAgentBase20::JobObjectInitialize(KYS_PLATFORMTYPE platformType)
{
    return JobObjectInitialize(platformType, nullptr);
}

int OraAgentBase20::JobObjectInitialize(KYS_PLATFORMTYPE platformType, std::string* errorText)
{
    OraBaseContext& ctx = *m_context;
    const long long jobId = ctx.GetJobId();
    const std::string vhName = ctx.GetVHName();
    Ev().Debug(c_tag, "[%lld] getting the new m_jobObject for Varnhub=<%s>", jobId, vhName.c_str());

    const unsigned long long mode = ctx.GetJobMode();
    const bool oscSubTask = (mode & OraBaseContext::eJmOscDiskBackup) && (mode & OraBaseContext::eJmLogsPhase) &&
                            ctx.GetSubTaskId() == static_cast<unsigned long long>(jobId);
    if (oscSubTask) {
        if (CreateRegistryForOSCLogBackupToDisk(jobId) != 0)
            return Fail(errorText, c_errOscMarkerCreate);
    } else if (jobId != 0) {
        if (DeleteRegistryForOSCLogBackupToDisk(jobId) != 0)
            return Fail(errorText, c_errOscMarkerDelete);
    }

    // A SAP HANA snapshot clone reports as the restore it is.
    const bool hanaClone = ctx.GetAppType() == KY_APPTYPE_SAP_HANA && (mode & OraBaseContext::eJmSnapClone);
    ReleaseJobObject();
    m_jobObject = new OraJobObject(hanaClone ? c_hanaCloneJobMode : mode, m_event, m_debug);
    if (!m_jobObject->HasCreated()) {
        Ev().Debug(c_tag, "new OraJobObject failed");
        return Fail(errorText, c_errNoJobClient);
    }
    Ev().Debug(c_tag, "new OraJobObject created");

    const std::string token = ctx.GetJMToken();
    if (!m_jobObject->init(vhName.c_str(), jobId, platformType, token.c_str(), c_jobObjectInitCount, false))
        return Fail(errorText, c_errJobManager);
    return 0;
}

KYJobClient* OraAgentBase20::GetJobObject() { return m_jobObject ? m_jobObject->GetJobObject() : nullptr; }

int OraAgentBase20::SetFirstErr(const char* tag, bool raise, const char* format, ...)
{
    if (!format || !*format)
        return -1;
    char text[c_firstErrSize];
    va_list args;
    va_start(args, format);
    std::vsnprintf(text, c_firstErrTextMax + 1, format, args);
    va_end(args);
    const size_t length = std::strlen(text);
    // An empty message is no error to report.
    if (length == 0)
        return -1;
    text[length] = '.';
    text[length + 1] = '\0';

    Ev().Debug(tag, "%s", text);
    if (m_firstErr[0] != '\0') {
        Ev().Debug(tag, "First error is already set to [%s]", m_firstErr);
        return -1;
    }
    std::memcpy(m_firstErr, text, length + 2);

    if (raise && m_jobObject) {
        if (m_context && m_context->GetAppType() == KY_APPTYPE_SAP_HANA) {
            if (KYJobClient* client = GetJobObject()) {
                *client << m_firstErr;
                client->setPendingCauseAndEvent(c_hanaFirstErrEvent, c_hanaFirstErrSeverity, 0, false,
                                                c_pendingMessageType, false, 0, 0, 0, 0);
            }
        } else {
            Ev().Debug(tag, "m_jobObject->setPendingCause(%s)...", m_firstErr);
            if (!m_jobObject->setPendingCause(m_firstErr))
                Ev().Debug(tag, "m_jobObject->setPendingCause() failed.");
        }
    }
    return -1;
}
