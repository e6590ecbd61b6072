/*
 * Sets up the job-manager reporting object for a job and routes first-error reports through it.
 * Before the object is made, the logs phase of an OSC log backup to disk creates a registry marker
 * for its sub-task, and any other job with a nonzero id deletes that marker. The object is then
 * created for the job mode and initialised with the server name, job id, platform and job-manager
 * token. The first-error recorders build a fresh holder around the object on each call.
 */
#include "agent/OraAgentBase20.h"

#include <cstdarg>
#include <cstdio>
#include <cstring>

#include "agentshared/FirstError.h"
#include "agentshared/JobReports.h"
#include "common/RawEventArguments.h"
#include "common/ShownFormat.h"
#include "event/EvEvent.h"
#include "job/OraJobObject.h"
#include "jobmgr/KYJobClient.h"

namespace {

const char* const c_tag = "::JobObjectInitialize";
const unsigned long long c_hanaCloneJobMode = OraBaseContext::eJmRestore;

const char* const c_errOscMarkerCreate = "Internal Error: Failed to create OSC Log backup registry ";
const char* const c_errOscMarkerDelete = "Error: [Failed to delete registry]";
const char* const c_errNoJobClient = "Error: [Process running out of memory]";
const char* const c_errJobManager = "Error: [Communication with Job Manager failed]";

// Writes the message only when the caller passed a string for it, and always yields -1.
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
    ORA_DEBUG(Ev(), c_tag, "[%lld] getting the new m_jobObject for Varnhub=<%s>", jobId, vhName);

    const unsigned long long mode = ctx.GetJobMode();
    // Only the logs phase of an OSC disk backup whose sub-task id equals its job id creates the
    // marker; a job id of 0 takes neither branch.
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
    // A failed creation or initialisation returns -1 with the matching message; on success
    // m_jobObject holds the object.
    if (!JobReports::NewJobObject(m_jobObject, hanaClone ? c_hanaCloneJobMode : mode, m_event, m_debug)) {
        ORA_DEBUG(Ev(), c_tag, "new OraJobObject failed");
        return Fail(errorText, c_errNoJobClient);
    }
    ORA_DEBUG(Ev(), c_tag, "new OraJobObject created");

    if (!JobReports::InitJobObject(*m_jobObject, vhName.c_str(), jobId, platformType, ctx.GetJMToken().c_str()))
        return Fail(errorText, c_errJobManager);
    return 0;
}

// Null until JobObjectInitialize has created the reporting object.
KYJobClient* OraAgentBase20::GetJobObject() { return m_jobObject ? m_jobObject->GetJobObject() : nullptr; }

FirstError::Holder OraAgentBase20::FirstErrorHolder()
{
    // False as well when there is no context.
    const bool hana = m_context && m_context->GetAppType() == KY_APPTYPE_SAP_HANA;
    return {Ev(), m_firstErr, m_jobObject, hana, true};
}

int OraAgentBase20::SetFirstErr(const char* tag, bool raise, const char* format, ...)
{
    va_list args;
    va_start(args, format);
    // The variable arguments are forwarded as a va_list, which is closed before the answer is
    // returned.
    const int answer = FirstError::RecordRaw(FirstErrorHolder(), tag, raise, format, args);
    va_end(args);
    return answer;
}

int OraAgentBase20::SetShownFirstErr(const char* tag, bool raise, const Shown& message)
{
    return FirstError::Record(FirstErrorHolder(), tag, raise, message);
}
