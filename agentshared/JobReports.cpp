/*
 * Turns an agent's account of its job into calls on the job object: creating and opening it,
 * throttled progress, the backup attributes an RMAN script names, and the final status. Continue
 * and Complete change the job object through its setters and then push those changes with one
 * updateInfo call. Every failure goes through the agent's Fail callback, and its answer is
 * returned as it stands. Complete keeps a fixed order: file totals, reference time, level,
 * post-backup step, attributes, the update, then the final status.
 */
#include "agentshared/JobReports.h"

#include <cctype>
#include <cstdio>
#include <memory>
#include <utility>

#include "appmgr/ApplProperties.h"
#include "appmgr/ApplicationId.h"
#include "appmgr/DocumentumSubclient.h"
#include "common/LogWriter.h"
#include "common/RawEventArguments.h"
#include "common/ShownFormat.h"
#include "event/EvEvent.h"
#include "job/OraJobObject.h"
#include "jobmgr/KYJobClient.h"
#include "oracle/OraHelpers.h"
#include "registry/Registry.h"
#include "util/KyTime.h"

namespace {

const int32_t c_jobObjectInitCount = 1;

const char* const c_openModeMounted = "MOUNTED";
const char* const c_framedDatabase = " database ";
const char* const c_framedTablespace = " tablespace ";
const char* const c_framedDatafile = " datafile ";
const char* const c_framedControlfile = " controlfile ";
const char* const c_wordDatabase = "database";
const char* const c_wordTablespace = "tablespace";
const char* const c_wordDatafile = "datafile";

const char* const c_doNotRetryBackupValue = "DoNotRetryBackup";
const int c_sapJobDonePercent = 100;
// The spaces on both sides let the text be appended to the phase parameters as an option of its
// own; a reference time of 1234 gives " -r 1234 ".
const char* const c_tableBrowseRefTimeFormat = " -r %lld ";

bool Has(const std::string& text, const char* part) { return text.find(part) != std::string::npos; }

// The first occurrence of `word` counts when white space stands before it and
// after it (for "database" also a semicolon after it).
bool WordStands(const std::string& lower, const char* word, bool semicolonEnds)
{
    // Position 0 is refused because no character stands before it. A word that ends the text is
    // refused because nothing follows it. With "backup database;" the word is found at 7, after a
    // space and before ';', which counts only for "database". "backup datafiles" fails because 's'
    // follows.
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

std::string Formatted(const char* format, const char* text)
{
    // snprintf cuts the message to what fits in this buffer, so a longer text arrives shortened.
    char line[1100];
    std::snprintf(line, sizeof(line), format, text);
    return line;
}

}  // namespace

JobReports::JobReports(EvEvent& log, OraJobObject& jobObject, Fail fail)
    : m_log(log), m_jobObject(jobObject), m_fail(std::move(fail))
{}

bool JobReports::NewJobObject(OraJobObject*& holder, unsigned long long jobMode, EvEvent* event, bool debug)
{
    // Deleted through its own type, as the job object's owners do: its
    // destructor is not virtual.
    std::default_delete<OraJobObject>()(holder);
    // The new object goes into `holder` before HasCreated is checked, so the holder owns it even
    // when the answer is false.
    holder = new OraJobObject(jobMode, event, debug);
    return holder->HasCreated();
}

bool JobReports::InitJobObject(OraJobObject& jobObject, const char* serverName, long long jobId, KYS_PLATFORMTYPE type,
                               const char* token)
{
    return jobObject.init(serverName, jobId, type, token, c_jobObjectInitCount, false);
}

int JobReports::Continue(const char* tag, bool restore, const Counters& c)
{
    bool handedOver = false;
    bool filesMoved = false;
    // Counters is passed const, but its members are references, so these assignments move the
    // agent's own counters. For example, 10 files done and 7 reported hands 3 to the job object
    // and sets reported to 10.
    if (c.filesDone > c.filesReported) {
        const long long files = c.filesDone - c.filesReported;
        ORA_DEBUG_LVL(m_log, tag, 2, "m_jobObject->addFilesXferred(%lld) ...", files);
        m_jobObject.addFilesXferred(files);
        c.filesReported = c.filesDone;
        handedOver = filesMoved = true;
    }
    // In a restore, bytes go along with moved files, or on their own once the unreported amount
    // passes totalBytesDiff. With 5000 done, 1000 reported and a threshold of 3000, the 4000 bytes
    // are handed over.
    if (restore && c.bytesDone > c.bytesReported && (handedOver || c.bytesDone - c.bytesReported > c.totalBytesDiff)) {
        const long long bytes = c.bytesDone - c.bytesReported;
        ORA_DEBUG_LVL(m_log, tag, 2, "m_jobObject->setUnCompBytesToAdd(%lld) ...", bytes);
        m_jobObject.setUnCompBytesToAdd(bytes);
        c.bytesReported = c.bytesDone;
        handedOver = true;
    }
    const long long now = KyGetTime();
    // The first call only starts the interval clock, so it never sends an update just because of
    // time.
    if (c.lastUpdateTime == 0)
        c.lastUpdateTime = now;
    // When the interval runs out with nothing handed over, only the clock is reset. With
    // secondsToWait 30, last 60 and now 100, the clock moves to 100, and an update is sent only if
    // something was handed over.
    if (now - c.lastUpdateTime > c.secondsToWait || filesMoved) {
        c.lastUpdateTime = now;
        if (handedOver && !m_jobObject.updateInfo(false))
            return m_fail(tag, "m_jobObject->updateInfo() failed");
    }
    return 0;
}

bool JobReports::ScanScript(const std::string& script, unsigned long long& attributes)
{
    // The spaced words are matched case-sensitively in the original script. A hit returns at once,
    // without looking for a control file.
    if (Has(script, c_framedDatabase) || Has(script, c_framedTablespace) || Has(script, c_framedDatafile)) {
        attributes |= c_attribDataBackup;
        return true;
    }
    std::string lower = script;
    // The second pass looks at a lowercased copy with WordStands, which also accepts tabs or line
    // breaks around the word.
    KyOracleToLowerCase(lower);
    bool found = false;
    if (WordStands(lower, c_wordDatabase, true) || WordStands(lower, c_wordTablespace, false) ||
        WordStands(lower, c_wordDatafile, false)) {
        attributes |= c_attribDataBackup;
        found = true;
    }
    if (Has(script, c_framedControlfile))
        attributes |= c_attribControlFile;
    // A script that names only " controlfile " sets the control-file bit but answers false.
    return found;
}

bool JobReports::IsMountedFull(const std::string& openMode, const std::string& script)
{
    // Both tests are exact and case-sensitive: the open mode must be "MOUNTED" and the script must
    // hold " database " with a space on each side.
    return openMode == c_openModeMounted && Has(script, c_framedDatabase);
}

bool JobReports::DocumentumSkipsReferenceTime(const Completion& job, bool& failed)
{
    // `failed` is cleared first. A missing subclient then sets it, while a subclient of another
    // kind answers false without a failure.
    failed = false;
    ApplicationId appId(job.fendralId, job.subclientId);
    std::unique_ptr<Subclient> subclient(appId.getSubclient());
    if (!subclient) {
        failed = true;
        return false;
    }
    const DocumentumSubclient* dctm = dynamic_cast<const DocumentumSubclient*>(subclient.get());
    if (!dctm)
        return false;
    // A setting the subclient does not carry is off.
    bool backupSA = false;
    bool backupFTI = false;
    // The || stops early, so FTI is not read when the SA query already failed.
    if (PropertyQueryFailed(dctm->getBackupSA(backupSA)) || PropertyQueryFailed(dctm->getBackupFTI(backupFTI))) {
        failed = true;
        return false;
    }
    return backupSA || backupFTI;
}

int JobReports::Complete(const Completion& job)
{
    const char* tag = job.tag;
    const KYJobStatus status = job.status;
    // Any status other than these three skips straight to the final-status step below.
    if (status == JMSUCCESS || status == c_statusLikeSuccess3 || status == c_statusLikeSuccess14) {
        // This tracks whether any setter ran, so updateInfo is sent only when something changed.
        bool updateNeeded = false;
        if (job.restore && job.filesReported != 0) {
            updateNeeded = true;
            ORA_DEBUG_LVL(m_log, tag, 2, "m_jobObject->setFilesToXfer(%lld) ...", job.filesReported);
            m_jobObject.setFilesToXfer(job.filesReported);
        }
        if (job.dataBackup) {
            // The time is taken before the Documentum query and is used either as the
            // phase-parameter text or as the reference time.
            long long referenceTime = KyGetTime();
            updateNeeded = true;
            bool unread = false;
            const bool noReferenceTime = job.documentum && DocumentumSkipsReferenceTime(job, unread);
            // A settings query that failed ends the job here, before any reference time is set.
            if (unread)
                return m_fail(tag, "Query of the Documentum subclient's SA and FTI settings failed");
            // A table-browse job always gets its time in the phase parameters, even when the
            // Documentum settings would skip the reference time.
            if (job.referenceTimeInPhaseParams) {
                char text[64];
                std::snprintf(text, sizeof(text), c_tableBrowseRefTimeFormat, referenceTime);
                ORA_DEBUG_LVL(m_log, tag, 2, "m_jobObject->concatPhaseParams(%s)", text);
                if (!m_jobObject.concatPhaseParams(text))
                    return m_fail(tag, Formatted("m_jobObject->concatPhaseParams(%s)) failed", text));
            } else if (!noReferenceTime) {
                if (job.zeroReferenceTime) {
                    ORA_DEBUG(m_log, tag, "HANA Version=%d below SPS10, setting ref time to 0", job.hanaVersion);
                    referenceTime = 0;
                }
                const long seconds = static_cast<long>(referenceTime);
                ORA_DEBUG_LVL(m_log, tag, 2, "m_jobObject->setReferenceTime(%ld) ...", seconds);
                if (!m_jobObject.setReferenceTime(seconds))
                    return m_fail(
                        tag, Formatted("m_jobObject->setReferenceTime(%s)) failed", std::to_string(seconds).c_str()));
            }
            // The level change rides on the same update as the reference time and happens only for
            // a data backup.
            if (job.selectiveOfflineFull) {
                ORA_DEBUG_LVL(m_log, tag, 2, "m_jobObject->changeBkpLevelTo(SEL_OFFLINE_FULL)...");
                m_jobObject.changeBkpLevelTo(KYBKPLEVEL_SEL_OFFLINE_FULL);
            }
        } else if (job.logNoReferenceTime) {
            ORA_DEBUG_LVL(m_log, tag, 2, "will not set ref time");
        }
        // The post-backup information is what the job reports of the backup
        // (its date, next change, control-file piece and level): a job whose
        // information could not be read ends without a final status, its
        // pending reason saying why.
        if (job.postBackup && job.postBackup() != 0) {
            ORA_LOG(-1, job.signature, "Post Backup browse received errors");
            return m_fail(tag, "Post Backup browse received errors");
        }
        // Attributes are sent only when at least one bit is set.
        if (job.sendAttributes && job.attributes != 0) {
            updateNeeded = true;
            ORA_DEBUG_LVL(m_log, tag, 2, "m_jobObject-m_backupAttrib | setBkpAttributes(JMBKP_DATA_BACKUP)...%lld",
                          static_cast<long long>(job.attributes));
            m_jobObject.setBkpAttributes(static_cast<long long>(job.attributes));
        }
        // One updateInfo carries every setter called above; if it fails, the final status is never
        // sent.
        if (updateNeeded && !m_jobObject.updateInfo(false))
            return m_fail(tag, "m_jobObject->updateInfo() failed");
    }

    KYJobStatusFor finalFor = job.statusFor;
    // A failed phase becomes a failed job only when the job allows it and CheckRegistryItemValue
    // answers true for the value in the job's server view.
    if (status == JMFAILURE && job.statusFor == JMSTATUS_FOR_PHASE && job.failedPhaseMayFailJob &&
        CheckRegistryItemValue(c_doNotRetryBackupValue, job.serverView))
        finalFor = JMSTATUS_FOR_JOB;

    // These texts are only for the log and the failure message: the two like-success statuses also
    // print as "FAIL", and only backups show JOB or PHASE.
    const char* statusText = status == JMSUCCESS ? "JMSUCCESS" : "FAIL";
    const char* forText = job.backup ? (finalFor == JMSTATUS_FOR_JOB ? ",JOB" : ",PHASE") : "";
    ORA_DEBUG(m_log, tag, "Notify Varnhub: jobObject.complete(%s%s)", statusText, forText);

    if (job.sapCommandIdBackup) {
        // Without a job client the progress step is skipped quietly, and the final status is still
        // sent.
        if (KYJobClient* client = m_jobObject.GetJobObject()) {
            client->updateJobProgress(c_sapJobDonePercent);
            ORA_DEBUG_LVL(m_log, tag, 2, "%s", job.sapDoneLine);
        }
    }
    if (!m_jobObject.complete(status, finalFor, job.value))
        return m_fail(tag, std::string("jobObject.complete(") + statusText + forText + ") failed");
    return 0;
}
