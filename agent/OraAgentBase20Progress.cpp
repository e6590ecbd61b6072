#include "agent/OraAgentBase20.h"

#include <cctype>
#include <cstdio>
#include <memory>
#include <string>

#include "appmgr/ApplicationId.h"
#include "appmgr/DocumentumSubclient.h"
#include "common/OracleProp_t.h"
#include "context/ContextLog.h"
#include "event/EvEvent.h"
#include "job/OraJobObject.h"
#include "jobmgr/KYJobClient.h"
#include "oracle/OraHelpers.h"
#include "registry/Registry.h"
#include "util/KyTime.h"

namespace {

const char* const c_continueTag = "::NotifyVarnhubJobContinue";
const char* const c_offlineTag = "::SetFullOfflineBackup";
const char* const c_completeTag = "::NotifyVarnhubJobComplete";

const char* const c_openModeMounted = "MOUNTED";
const char* const c_framedDatabase = " database ";
const char* const c_framedTablespace = " tablespace ";
const char* const c_framedDatafile = " datafile ";
const char* const c_framedControlfile = " controlfile ";
const char* const c_wordDatabase = "database";
const char* const c_wordTablespace = "tablespace";
const char* const c_wordDatafile = "datafile";

const char* const c_doNotRetryBackupValue = "DoNotRetryBackup";
const int c_hanaSps10 = 100;
const int c_sapJobDonePercent = 100;
const char* const c_tableBrowseRefTimeFormat = " -r %lld ";

// Completion statuses that count like success.
const KYJobStatus c_statusLikeSuccess3 = static_cast<KYJobStatus>(3);
const KYJobStatus c_statusLikeSuccess14 = static_cast<KYJobStatus>(14);

// The support-package-stack number of a SAP HANA job; releases below SPS10
// take no reference time.
int HanaSpsVersion(OraBaseContext& ctx)
{
    (void)ctx;
    ctxlog::Writer(-1, "HanaSpsVersion", __LINE__, "SAPHanaContext is not built yet");
    return 0;
}

// A Documentum subclient that backs up SA or FTI sets no reference time.
bool DctmSubclientSkipsReferenceTime(OraBaseContext& ctx)
{
    ApplicationId appId(ctx.GetFendralId(), ctx.GetSubclientId());
    std::unique_ptr<Subclient> subclient(appId.getSubclient());
    const DocumentumSubclient* dctm = dynamic_cast<const DocumentumSubclient*>(subclient.get());
    if (!dctm)
        return false;
    bool backupSA = false;
    bool backupFTI = false;
    dctm->getBackupSA(backupSA);
    dctm->getBackupFTI(backupFTI);
    return backupSA || backupFTI;
}

const char* TrueFalse(bool value) { return value ? "TRUE" : "FALSE"; }

bool Has(const std::string& text, const char* part) { return text.find(part) != std::string::npos; }

// The first occurrence of `word` counts when white space stands before it and
// after it (for "database" also a semicolon after it).
bool WordStands(const std::string& lower, const char* word, bool semicolonEnds)
{
    const size_t at = lower.find(word);
    if (at == std::string::npos || at == 0)
        return false;
    const size_t after = at + std::char_traits<char>::length(word);
    if (after >= lower.size())
        return false;
    const unsigned char before = static_cast<unsigned char>(lower[at - 1]);
    const unsigned char next = static_cast<unsigned char>(lower[after]);
    return std::isspace(before) && (std::isspace(next) || (semicolonEnds && next == ';'));
}

}  // namespace

int OraAgentBase20::NotifyVarnhubJobContinue()
{
    if (!m_jobObject)
        return 0;
    bool handedOver = false;
    bool filesMoved = false;
    if (m_filesDone > m_filesReported) {
        const long long files = m_filesDone - m_filesReported;
        Ev().DebugLvl(c_continueTag, 2, "m_jobObject->addFilesXferred(%lld) ...", files);
        m_jobObject->addFilesXferred(files);
        m_filesReported = m_filesDone;
        handedOver = filesMoved = true;
    }
    if ((m_context->GetJobMode() & OraBaseContext::eJmRestore) && m_bytesDone > m_bytesReported &&
        (handedOver || m_bytesDone - m_bytesReported > m_totalBytesDiff)) {
        const long long bytes = m_bytesDone - m_bytesReported;
        Ev().DebugLvl(c_continueTag, 2, "m_jobObject->setUnCompBytesToAdd(%lld) ...", bytes);
        m_jobObject->setUnCompBytesToAdd(bytes);
        m_bytesReported = m_bytesDone;
        handedOver = true;
    }
    const time_t now = static_cast<time_t>(KyGetTime());
    if (m_lastUpdateTime == 0)
        m_lastUpdateTime = now;
    if (now - m_lastUpdateTime > m_secondsToWait || filesMoved) {
        m_lastUpdateTime = now;
        if (handedOver && !m_jobObject->updateInfo(false))
            return SetFirstErr(c_continueTag, true, "m_jobObject->updateInfo() failed");
    }
    return 0;
}

void OraAgentBase20::SetFullOfflineBackup()
{
    OraBaseContext& ctx = *m_context;
    const OracleProp_t* prop = ctx.GetOracleProp();
    const std::string openMode = prop ? prop->m_oraMode : std::string();
    const unsigned long long mode = ctx.GetJobMode();
    const bool dataBackup = (mode & OraBaseContext::eJmDataPhase) != 0;
    const bool fullLevel = ctx.GetBkpLevel() == KYBKPLEVEL_FULL;
    Ev().DebugLvl(c_offlineTag, 2, "m_oraMode=[%s] m_initArgs.level=%d jobMode=%llX m_dataBackup=%s.", openMode.c_str(),
                  ctx.GetBkpLevel(), mode, TrueFalse(dataBackup));

    if ((mode & OraBaseContext::eJmBackup) && dataBackup && openMode == c_openModeMounted && fullLevel &&
        Has(m_rmanScript, c_framedDatabase))
        ctx.AddJobMode(OraBaseContext::eJmMountedFull);
    Ev().DebugLvl(c_offlineTag, 2, "OFFLINEFULL =%s.", TrueFalse((mode & OraBaseContext::eJmOffline) != 0));

    if (!dataBackup || !fullLevel)
        return;
    bool found = false;
    if (Has(m_rmanScript, c_framedDatabase) || Has(m_rmanScript, c_framedTablespace) ||
        Has(m_rmanScript, c_framedDatafile)) {
        m_backupAttrib |= c_attribDataBackup;
        found = true;
    } else {
        std::string lower = m_rmanScript;
        KyOracleToLowerCase(lower);
        if (WordStands(lower, c_wordDatabase, true) || WordStands(lower, c_wordTablespace, false) ||
            WordStands(lower, c_wordDatafile, false)) {
            m_backupAttrib |= c_attribDataBackup;
            found = true;
        }
        if (Has(m_rmanScript, c_framedControlfile))
            m_backupAttrib |= c_attribControlFile;
    }
    if (found && m_jobObject) {
        m_jobObject->setBkpAttributes(static_cast<long long>(m_backupAttrib));
        m_jobObject->updateInfo(false);
    }
}

int OraAgentBase20::NotifyVarnhubJobComplete(KYJobStatus status, KYJobStatusFor statusFor, int32_t value)
{
    const char* const sig = __PRETTY_FUNCTION__;
    OraBaseContext& ctx = *m_context;
    const unsigned long long mode = ctx.GetJobMode();
    if (mode & OraBaseContext::eJmPreview)
        return 0;
    if (!m_jobObject)
        return 0;

    const bool backup = (mode & OraBaseContext::eJmBackup) != 0;
    const bool dataBackup = backup && (mode & OraBaseContext::eJmDataPhase);
    const bool jobManagerRun = ctx.GetRunStatus() == eRunStatusJobManager;
    const KYAppType appType = ctx.GetAppType();
    int hanaVersion = c_hanaSps10;
    if (appType == KY_APPTYPE_SAP_HANA && jobManagerRun && dataBackup) {
        hanaVersion = HanaSpsVersion(ctx);
        if (hanaVersion < c_hanaSps10 && status == JMFAILURE && statusFor == JMSTATUS_FOR_JOB) {
            Ev().Debug(c_completeTag, "HANA Version=%d below SPS10", hanaVersion);
            if (!m_jobObject->setReferenceTime(0))
                SetFirstErr(c_completeTag, true, "m_jobObject->setReferenceTime(0)) failed");
            else if (!m_jobObject->updateInfo(false))
                SetFirstErr(c_completeTag, true, "m_jobObject->updateInfo() failed");
        }
    }

    if (status == JMSUCCESS || status == c_statusLikeSuccess3 || status == c_statusLikeSuccess14) {
        bool updateNeeded = false;
        if ((mode & OraBaseContext::eJmRestore) && m_filesReported != 0) {
            updateNeeded = true;
            Ev().DebugLvl(c_completeTag, 2, "m_jobObject->setFilesToXfer(%lld) ...", m_filesReported);
            m_jobObject->setFilesToXfer(m_filesReported);
        }
        if (dataBackup) {
            long long referenceTime = KyGetTime();
            updateNeeded = true;
            const bool noReferenceTime = appType == KY_APPTYPE_DOCUMENTUM && DctmSubclientSkipsReferenceTime(ctx);
            if ((mode & OraBaseContext::eJmTableBrowse) && !(mode & OraBaseContext::eJmSnapshot)) {
                char text[64];
                std::snprintf(text, sizeof(text), c_tableBrowseRefTimeFormat, referenceTime);
                Ev().DebugLvl(c_completeTag, 2, "m_jobObject->concatPhaseParams(%s)", text);
                if (!m_jobObject->concatPhaseParams(text))
                    return SetFirstErr(c_completeTag, true, "m_jobObject->concatPhaseParams(%s)) failed", text);
            } else if (!noReferenceTime) {
                if (appType == KY_APPTYPE_SAP_HANA && hanaVersion < c_hanaSps10) {
                    Ev().Debug(c_completeTag, "HANA Version=%d below SPS10, setting ref time to 0", hanaVersion);
                    referenceTime = 0;
                }
                Ev().DebugLvl(c_completeTag, 2, "m_jobObject->setReferenceTime(%ld) ...",
                              static_cast<long>(referenceTime));
                if (!m_jobObject->setReferenceTime(static_cast<long>(referenceTime)))
                    return SetFirstErr(c_completeTag, true, "m_jobObject->setReferenceTime(%ld)) failed",
                                       static_cast<long>(referenceTime));
            }
            const bool offline = (mode & OraBaseContext::eJmOffline) != 0;
            const bool mountedFullFromTool =
                (mode & OraBaseContext::eJmMountedFull) && (mode & OraBaseContext::eJmCommandTool);
            if ((offline || mountedFullFromTool) && ctx.GetBkpLevel() == KYBKPLEVEL_FULL) {
                Ev().DebugLvl(c_completeTag, 2, "m_jobObject->changeBkpLevelTo(SEL_OFFLINE_FULL)...");
                m_jobObject->changeBkpLevelTo(KYBKPLEVEL_SEL_OFFLINE_FULL);
            }
        } else {
            Ev().DebugLvl(c_completeTag, 2, "will not set ref time");
        }
        if (backup && jobManagerRun &&
            (appType == KY_APPTYPE_ORACLE || appType == KY_APPTYPE_ORACLE_RAC || appType == KY_APPTYPE_DOCUMENTUM) &&
            DoPostBackupBrowse() != 0)
            ctxlog::Writer(-1, sig, __LINE__, "Post Backup browse received errors");
        if (backup && !(mode & OraBaseContext::eJmSnapToTape) && m_backupAttrib != 0) {
            updateNeeded = true;
            Ev().DebugLvl(c_completeTag, 2, "m_jobObject-m_backupAttrib | setBkpAttributes(JMBKP_DATA_BACKUP)...%lld",
                          static_cast<long long>(m_backupAttrib));
            m_jobObject->setBkpAttributes(static_cast<long long>(m_backupAttrib));
        }
        if (updateNeeded && !m_jobObject->updateInfo(false))
            return SetFirstErr(c_completeTag, true, "m_jobObject->updateInfo() failed");
    }

    KYJobStatusFor finalFor = statusFor;
    if (status == JMFAILURE && statusFor == JMSTATUS_FOR_PHASE && (backup || (mode & OraBaseContext::eJmDiscover)) &&
        CheckRegistryItemValue(c_doNotRetryBackupValue, false))
        finalFor = JMSTATUS_FOR_JOB;

    const char* statusText = status == JMSUCCESS ? "JMSUCCESS" : "FAIL";
    const char* forText = backup ? (finalFor == JMSTATUS_FOR_JOB ? ",JOB" : ",PHASE") : "";
    Ev().Debug(c_completeTag, "Notify Varnhub: jobObject.complete(%s%s)", statusText, forText);

    if (ctx.GetRunStatus() == eRunStatusCommandId && backup && appType == KY_APPTYPE_SAP_ORACLE) {
        if (KYJobClient* client = GetJobObject()) {
            client->updateJobProgress(c_sapJobDonePercent);
            Ev().DebugLvl(c_completeTag, 2,
                          "SAP third-party backup is complete. Job progress bar is set to 100percent");
        }
    }
    if (!m_jobObject->complete(status, finalFor, value))
        return SetFirstErr(c_completeTag, true, "jobObject.complete(%s%s) failed", statusText, forText);
    return 0;
}
