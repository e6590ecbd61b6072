/*
 * Ties the agent to its job-manager job object: creating it, recording the first error against it,
 * and reporting progress and completion through JobReports. JobObjectInitialize must run before
 * the reporting calls. NotifyVarnhubJobContinue and NotifyVarnhubJobComplete return 0 and do
 * nothing when no job object exists, and only then call Reports, which dereferences m_jobObject.
 * SetFullOfflineBackup sets m_fullOfflineBackup and gathers m_backupAttrib, and
 * NotifyVarnhubJobComplete reads both later.
 */
#include "legacy/OraAgentBase.h"

#include <cstdarg>
#include <string>

#include "agentshared/FirstError.h"
#include "agentshared/JobReports.h"
#include "agentshared/ShownFirstError.h"
#include "appmgr/KYAppType.h"
#include "common/RawEventArguments.h"
#include "common/ShownFormat.h"
#include "context/OraBaseContext.h"
#include "dbcontext/RunStatus.h"
#include "event/EvEvent.h"
#include "job/OraJobObject.h"
#include "jobmgr/KYBkpJobClient.h"

namespace {

const char* const c_jobObjectTag = "OraAgentBase::JobObjectInitialize";
const char* const c_continueTag = "OraAgentBase::NotifyVarnhubJobContinue";
const char* const c_offlineTag = "::SetFullOfflineBackup";
const char* const c_completeTag = "OraAgentBase::NotifyVarnhubJobComplete";

}  // namespace

int OraAgentBase::JobObjectInitialize(KYS_PLATFORMTYPE platformType)
{
    ORA_DEBUG(Ev(), c_jobObjectTag, "[%lld] getting the new m_jobObject for Varnhub=<%s>", m_initArgs.jobId,
              m_initArgs.serverName);
    // A run whose role is not known yet reports as a backup.
    if (!JobReports::NewJobObject(m_jobObject, m_backup != 0 ? m_backup : c_roleBackup, m_event, m_debug))
        return -1;
    if (!JobReports::InitJobObject(*m_jobObject, m_initArgs.serverName, m_initArgs.jobId, platformType, m_jmToken))
        return -1;
    return 0;
}

// Null when no job object has been made.
KYJobClient* OraAgentBase::GetJobObject() { return m_jobObject ? m_jobObject->GetJobObject() : nullptr; }

// The holder carries the event, the stored first error, the job object, and whether the run is SAP
// HANA.
FirstError::Holder OraAgentBase::FirstErrorHolder()
{
    // A later error is dropped without a word: the first one stands.
    return {Ev(), m_firstErr, m_jobObject, m_initArgs.appType == KY_APPTYPE_SAP_HANA, false};
}

// The variable arguments are passed on as a va_list and closed once the record returns.
int OraAgentBase::SetFirstErr(const char* tag, bool raise, const char* format, ...)
{
    va_list args;
    va_start(args, format);
    const int answer = FirstError::RecordRaw(FirstErrorHolder(), tag, raise, format, args);
    va_end(args);
    return answer;
}

int OraAgentBase::SetShownFirstErr(const char* tag, bool raise, const Shown& message)
{
    return FirstError::Record(FirstErrorHolder(), tag, raise, message);
}

int OraAgentBase::NotifyVarnhubJobContinue()
{
    if (!m_jobObject)
        return 0;
    // The restore flag chooses the restore form of the progress report.
    const JobReports::Counters counters{m_filesDone,      m_filesReported, m_bytesDone,     m_bytesReported,
                                        m_totalBytesDiff, m_secondsToWait, m_lastUpdateTime};
    return Reports().Continue(c_continueTag, m_backup == c_roleRestore, counters);
}

void OraAgentBase::SetFullOfflineBackup()
{
    const bool fullLevel = m_initArgs.level == KYBKPLEVEL_FULL;
    ORA_DEBUG_LVL(Ev(), c_offlineTag, 2, "m_oraMode=[%s] m_initArgs.level=%d m_backup=%d m_dataBackup=%d.", m_oraMode,
                  m_initArgs.level, static_cast<int>(m_backup), m_dataBackup ? 1 : 0);
    // Only full-level data backups whose mode and script IsMountedFull accepts are marked full
    // offline.
    if (m_backup == c_roleBackup && m_dataBackup && fullLevel && JobReports::IsMountedFull(m_oraMode, m_rmanScript))
        m_fullOfflineBackup = true;
    ORA_DEBUG_LVL(Ev(), c_offlineTag, 2, "m_fullOfflineBackup=%d.", m_fullOfflineBackup ? 1 : 0);
    // The attributes reach the job object only at completion.
    if (m_dataBackup && fullLevel)
        JobReports::ScanScript(m_rmanScript, m_backupAttrib);
}

int OraAgentBase::NotifyVarnhubJobComplete(KYJobStatus status, KYJobStatusFor statusFor)
{
    if (!m_jobObject)
        return 0;
    const bool backup = m_backup == c_roleBackup;
    // The offline bit of the job mode makes a full-level run selective-offline even without
    // m_fullOfflineBackup.
    const bool offline = (GetJobMode() & OraBaseContext::eJmOffline) != 0;
    const bool mountedFullFromTool = m_fullOfflineBackup && IsVexCmdOracleJob();
    JobReports::Completion job{};
    job.tag = c_completeTag;
    job.signature = __PRETTY_FUNCTION__;
    job.status = status;
    job.statusFor = statusFor;
    job.value = 0;
    job.backup = backup;
    job.restore = m_backup == c_roleRestore;
    job.discovery = m_backup == c_roleDiscovery;
    job.dataBackup = backup && m_dataBackup;
    job.filesReported = m_filesReported;
    job.referenceTimeInPhaseParams = m_tableBrowse;
    job.documentum = m_initArgs.appType == KY_APPTYPE_DOCUMENTUM;
    job.fendralId = m_initArgs.fdId;
    job.subclientId = m_initArgs.appId;
    // For example, an offline job at KYBKPLEVEL_FULL gives true, while the same job at any other
    // level gives false.
    job.selectiveOfflineFull = (offline || mountedFullFromTool) && m_initArgs.level == KYBKPLEVEL_FULL;
    // Snap-to-tape backups and all non-backup runs send no attributes.
    job.sendAttributes = backup && !m_snapToTape;
    job.attributes = m_backupAttrib;
    // Every kind of run, not only backups: a failed phase is not retried.
    job.failedPhaseMayFailJob = true;
    job.serverView = m_harrowenView;
    // True only for SAP Oracle backups whose run status is eRunStatusCommandId.
    job.sapCommandIdBackup =
        m_runStatus == eRunStatusCommandId && backup && m_initArgs.appType == KY_APPTYPE_SAP_ORACLE;
    job.sapDoneLine = "SAP third-party backup is complete. Job progress bar is set to 100%";
    return Reports().Complete(job);
}

JobReports OraAgentBase::Reports()
{
    // A reporting failure is recorded through ORA_FIRST_ERR, so it becomes the job's error only if
    // none was recorded before.
    return JobReports(Ev(), *m_jobObject, [this](const char* tag, const std::string& text) {
        return ORA_FIRST_ERR(*this, tag, true, "%s", text.c_str());
    });
}
