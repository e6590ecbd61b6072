#pragma once

#include <cstdint>
#include <functional>
#include <string>

#include "common/RawEventArguments.h"
#include "jobmgr/KYBkpJobClient.h"
#include "msg/JobManager/JobInfo.h"

class EvEvent;
class OraJobObject;

// The job's reports to the job manager, shared by both agent classes: the job
// object, throttled progress, the backup attributes found in the RMAN script,
// and completion. Each agent states what its job is (from its context or its
// own members); the reports are the same.
class JobReports {
public:
    // Backup attribute bits that the completion hands to the job object: the
    // job manager keeps them as the job's flags, which a restore's snapshot
    // detection reads back, so they have their one home in the job record.
    static constexpr unsigned long long c_attribDataBackup =
        static_cast<unsigned long long>(JobManager::JobInfo::c_flagDataBackup);  // JMBKP_DATA_BACKUP
    static constexpr unsigned long long c_attribControlFile =
        static_cast<unsigned long long>(JobManager::JobInfo::c_flagControlFileOnly);
    // Completion statuses that count like success.
    static constexpr KYJobStatus c_statusLikeSuccess3 = static_cast<KYJobStatus>(3);
    static constexpr KYJobStatus c_statusLikeSuccess14 = static_cast<KYJobStatus>(14);

    // Records a failure as the run's first error, raised; answers -1.
    using Fail = std::function<int(const char* tag, const std::string& text)>;

    // Progress counters of the agent: what is done, what was handed over.
    struct Counters {
        long long& filesDone;
        long long& filesReported;
        long long& bytesDone;
        long long& bytesReported;
        long long totalBytesDiff;
        int secondsToWait;
        long long& lastUpdateTime;
    };

    // What completion needs to know of the job.
    struct Completion {
        const char* tag;
        const char* signature;  // for the process-wide log
        KYJobStatus status;
        KYJobStatusFor statusFor;
        int32_t value;
        bool backup;
        bool restore;
        bool discovery;
        bool dataBackup;
        long long filesReported;
        // A table-browse backup whose time goes into the phase parameters.
        bool referenceTimeInPhaseParams;
        // A Documentum job: its subclient's SA or FTI backup takes no reference time.
        bool documentum;
        long long fendralId;
        long long subclientId;
        // SAP HANA below SPS10 takes reference time 0; the version goes to the log.
        bool zeroReferenceTime;
        int hanaVersion;
        bool selectiveOfflineFull;        // the backup level becomes SEL_OFFLINE_FULL
        std::function<int()> postBackup;  // none: no post-backup step
        bool sendAttributes;
        unsigned long long attributes;
        // A failed phase fails the whole job when the job is not to be retried.
        bool failedPhaseMayFailJob;
        bool serverView;          // configuration view of the "DoNotRetryBackup" test
        bool sapCommandIdBackup;  // the progress bar goes to 100 before the final status
        const char* sapDoneLine;
        bool logNoReferenceTime;  // "will not set ref time" for other jobs
    };

    JobReports(EvEvent& log, OraJobObject& jobObject, Fail fail);

    // Replaces `holder` with a new job object for the job mode; false when it
    // has no job client (it is held all the same, so that Finalize frees it).
    static bool NewJobObject(OraJobObject*& holder, unsigned long long jobMode, EvEvent* event, bool debug);
    // Opens the job object's session with the job manager.
    static bool InitJobObject(OraJobObject& jobObject, const char* serverName, long long jobId, KYS_PLATFORMTYPE type,
                              const char* token);

    // Hands new files (and in a restore, bytes past the threshold) to the job
    // object and sends an update at most once per interval, or at once when
    // files moved. 0, or the failure's answer.
    int Continue(const char* tag, bool restore, const Counters& counters);

    // The backup attributes that the RMAN script of a full data backup names;
    // true when it names a data word (the control file alone is not enough).
    static bool ScanScript(const std::string& script, unsigned long long& attributes);
    // A full data backup of a mounted database is one whose script names the
    // whole database.
    static bool IsMountedFull(const std::string& openMode, const std::string& script);

    // The job's last totals, reference time, level, attributes and final status.
    // 0, or the failure's answer.
    int Complete(const Completion& job);

private:
    // Whether a Documentum subclient that backs up SA or FTI takes no
    // reference time; false, with `failed` set, when its settings could not be
    // read: a reference time then stood for a backup that must have none.
    bool DocumentumSkipsReferenceTime(const Completion& job, bool& failed);

    EvEvent& m_log;
    OraJobObject& m_jobObject;
    Fail m_fail;
};
