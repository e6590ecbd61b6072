/*
 * Reports job progress and completion to the job object through JobReports. Reports() builds a new
 * JobReports over *m_jobObject on each call, with a callback that records errors as first errors.
 * NotifyVarnhubJobContinue passes the transfer counters to it and keeps the updated last-update
 * time. SetFullOfflineBackup may add the mounted-full flag to the job mode, and it fills
 * m_backupAttrib for full data backups. NotifyVarnhubJobComplete later reads both the flag and
 * m_backupAttrib, so SetFullOfflineBackup must run before it for them to count. Completion turns
 * the job mode, application type and context into JobReports flags and can hand over
 * DoPostBackupBrowse as the post-backup step.
 */
#include "agent/OraAgentBase20.h"

#include <string>

#include "agentshared/JobReports.h"
#include "agentshared/ShownFirstError.h"
#include "common/OracleProp_t.h"
#include "common/RawEventArguments.h"
#include "common/ShownFormat.h"
#include "contexts/SAPHanaContext.h"
#include "event/EvEvent.h"
#include "job/OraJobObject.h"

namespace {

const char* const c_continueTag = "::NotifyVarnhubJobContinue";
const char* const c_offlineTag = "::SetFullOfflineBackup";
const char* const c_completeTag = "::NotifyVarnhubJobComplete";

// The support-package-stack number of a SAP HANA job; releases below SPS10
// take no reference time. A context of another class leaves the version at
// SPS10, so the job keeps its real reference time.
int HanaSpsVersion(const OraBaseContext& ctx)
{
    const auto* hana = dynamic_cast<const SAPHanaContext*>(&ctx);
    return hana ? hana->GetSPSVersion() : SAPHanaContext::c_sps10;
}

const char* TrueFalse(bool value) { return value ? "TRUE" : "FALSE"; }

}  // namespace

int OraAgentBase20::NotifyVarnhubJobContinue()
{
    if (!m_jobObject)
        return 0;
    // The last-update time goes into the counters as a long long copy. After Continue it is copied
    // back as time_t, so any change Continue makes reaches m_lastUpdateTime.
    long long lastUpdateTime = m_lastUpdateTime;
    const JobReports::Counters counters{m_filesDone,      m_filesReported, m_bytesDone,   m_bytesReported,
                                        m_totalBytesDiff, m_secondsToWait, lastUpdateTime};
    const bool restore = (m_context->GetJobMode() & OraBaseContext::eJmRestore) != 0;
    const int answer = Reports().Continue(c_continueTag, restore, counters);
    m_lastUpdateTime = static_cast<time_t>(lastUpdateTime);
    return answer;
}

void OraAgentBase20::SetFullOfflineBackup()
{
    OraBaseContext& ctx = *m_context;
    const OracleProp_t* prop = ctx.GetOracleProp();
    // A missing Oracle property gives an empty open mode.
    const std::string openMode = prop ? prop->m_oraMode : std::string();
    const unsigned long long mode = ctx.GetJobMode();
    const bool dataBackup = (mode & OraBaseContext::eJmDataPhase) != 0;
    const bool fullLevel = ctx.GetBkpLevel() == KYBKPLEVEL_FULL;
    ORA_DEBUG_LVL(Ev(), c_offlineTag, 2, "m_oraMode=[%s] m_initArgs.level=%d jobMode=%llX m_dataBackup=%s.", openMode,
                  ctx.GetBkpLevel(), mode, TrueFalse(dataBackup));

    // The mounted-full flag needs a backup, the data phase, full level, and IsMountedFull on the
    // open mode and RMAN script. The local mode copy does not see the added flag, which is
    // harmless here because the next log only tests eJmOffline.
    if ((mode & OraBaseContext::eJmBackup) && dataBackup && fullLevel &&
        JobReports::IsMountedFull(openMode, m_rmanScript))
        ctx.AddJobMode(OraBaseContext::eJmMountedFull);
    ORA_DEBUG_LVL(Ev(), c_offlineTag, 2, "OFFLINEFULL =%s.", TrueFalse((mode & OraBaseContext::eJmOffline) != 0));

    // Attributes are scanned only for full data backups. The job object is updated only when
    // ScanScript reports a hit and a job object exists.
    if (!dataBackup || !fullLevel)
        return;
    if (JobReports::ScanScript(m_rmanScript, m_backupAttrib) && m_jobObject) {
        m_jobObject->setBkpAttributes(static_cast<long long>(m_backupAttrib));
        m_jobObject->updateInfo(false);
    }
}

int OraAgentBase20::NotifyVarnhubJobComplete(KYJobStatus status, KYJobStatusFor statusFor, int32_t value)
{
    OraBaseContext& ctx = *m_context;
    const unsigned long long mode = ctx.GetJobMode();
    // Preview jobs and runs without a job object report nothing and count as success.
    if (mode & OraBaseContext::eJmPreview)
        return 0;
    if (!m_jobObject)
        return 0;

    const bool backup = (mode & OraBaseContext::eJmBackup) != 0;
    const bool dataBackup = backup && (mode & OraBaseContext::eJmDataPhase);
    const bool jobManagerRun = ctx.GetRunStatus() == eRunStatusJobManager;
    const KYAppType appType = ctx.GetAppType();
    int hanaVersion = SAPHanaContext::c_sps10;
    // The SPS version is looked up only for job-manager data backups of SAP HANA; every other job
    // keeps SPS10. For an SPS9 job that failed as a whole, the reference time is set to 0 and the
    // job info updated. Any failure there is recorded as a first error, and completion still goes
    // on.
    if (appType == KY_APPTYPE_SAP_HANA && jobManagerRun && dataBackup) {
        hanaVersion = HanaSpsVersion(ctx);
        if (hanaVersion < SAPHanaContext::c_sps10 && status == JMFAILURE && statusFor == JMSTATUS_FOR_JOB) {
            ORA_DEBUG(Ev(), c_completeTag, "HANA Version=%d below SPS10", hanaVersion);
            if (!m_jobObject->setReferenceTime(0))
                ORA_FIRST_ERR(*this, c_completeTag, true, "m_jobObject->setReferenceTime(0)) failed");
            else if (!m_jobObject->updateInfo(false))
                ORA_FIRST_ERR(*this, c_completeTag, true, "m_jobObject->updateInfo() failed");
        }
    }

    // A mounted full started from the command tool counts like an offline backup for
    // selectiveOfflineFull.
    const bool mountedFullFromTool = (mode & OraBaseContext::eJmMountedFull) && (mode & OraBaseContext::eJmCommandTool);
    const bool postBackup =
        backup && jobManagerRun &&
        (appType == KY_APPTYPE_ORACLE || appType == KY_APPTYPE_ORACLE_RAC || appType == KY_APPTYPE_DOCUMENTUM);
    // Value-initialising leaves every unset field zero or false, and leaves postBackup empty
    // unless the condition below sets it.
    JobReports::Completion job{};
    job.tag = c_completeTag;
    job.signature = __PRETTY_FUNCTION__;
    job.status = status;
    job.statusFor = statusFor;
    job.value = value;
    job.backup = backup;
    job.restore = (mode & OraBaseContext::eJmRestore) != 0;
    job.discovery = (mode & OraBaseContext::eJmDiscover) != 0;
    job.dataBackup = dataBackup;
    job.filesReported = m_filesReported;
    job.referenceTimeInPhaseParams = (mode & OraBaseContext::eJmTableBrowse) && !(mode & OraBaseContext::eJmSnapshot);
    job.documentum = appType == KY_APPTYPE_DOCUMENTUM;
    job.fendralId = ctx.GetFendralId();
    job.subclientId = ctx.GetSubclientId();
    job.zeroReferenceTime = appType == KY_APPTYPE_SAP_HANA && hanaVersion < SAPHanaContext::c_sps10;
    job.hanaVersion = hanaVersion;
    job.selectiveOfflineFull =
        ((mode & OraBaseContext::eJmOffline) || mountedFullFromTool) && ctx.GetBkpLevel() == KYBKPLEVEL_FULL;
    if (postBackup)
        job.postBackup = [this] { return DoPostBackupBrowse(); };
    // Snap-to-tape backups send no attributes; other backups send the m_backupAttrib that
    // SetFullOfflineBackup filled.
    job.sendAttributes = backup && !(mode & OraBaseContext::eJmSnapToTape);
    job.attributes = m_backupAttrib;
    job.failedPhaseMayFailJob = backup || job.discovery;
    job.serverView = false;
    job.sapCommandIdBackup = ctx.GetRunStatus() == eRunStatusCommandId && backup && appType == KY_APPTYPE_SAP_ORACLE;
    job.sapDoneLine = "SAP third-party backup is complete. Job progress bar is set to 100percent";
    job.logNoReferenceTime = true;
    return Reports().Complete(job);
}

JobReports OraAgentBase20::Reports()
{
    // *m_jobObject must not be null; both callers return 0 before reaching here when it is.
    return JobReports(Ev(), *m_jobObject, [this](const char* tag, const std::string& text) {
        return ORA_FIRST_ERR(*this, tag, true, "%s", text.c_str());
    });
}
