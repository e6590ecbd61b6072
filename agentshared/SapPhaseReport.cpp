#include "agentshared/SapPhaseReport.h"

#include <cstdio>

#include "appmgr/KYAppType.h"
#include "common/RawEventArguments.h"
#include "common/ShownFormat.h"
#include "dbcontext/RunStatus.h"
#include "event/EvEvent.h"
#include "host/files/NamedPath.h"
#include "info/KYPI_Dunmere.h"
#include "info/KYPI_Focus.h"
#include "job/SapJobProgress.h"
#include "oracle/OraHelpers.h"

namespace {

// The BR*Tools interface the agents serve.
const char* const c_brInterface = SapJobProgress::c_interfaceRmanUtil;
const size_t c_dirSize = 1024;
// A list of the files of a phase, one a line; far longer is no such list.
const uint64_t c_maxCountedBytes = 64ull * 1024 * 1024;
const char c_lineEnd = '\n';

}  // namespace

SapPhaseReport::SapPhaseReport(const Job& job, EvEvent& event, const char* tag) : m_job(job), m_event(event), m_tag(tag)
{}

long long SapPhaseReport::CountLines(const char* path)
{
    if (!path)
        return 0;
    // The count only scales the phase's progress bar, and nothing else of the
    // file is used: whoever owns it (the SAP system's user writes these
    // lists), as long as it is a regular file that the path plainly names.
    long long lines = 0;
    char last = c_lineEnd;
    std::string refusal;
    NamedPath::ReadEach(
        path, c_maxCountedBytes, NamedPath::eAnyOwner,
        [&lines, &last](const char* piece, size_t size) {
            for (size_t i = 0; i < size; ++i)
                lines += piece[i] == c_lineEnd ? 1 : 0;
            last = piece[size - 1];
        },
        refusal);
    // A last line without a line end counts too; what was read before a
    // failed read counts as it would line by line.
    return lines + (last != c_lineEnd ? 1 : 0);
}

std::string SapPhaseReport::MakeResultsDir(long fendralId, long long jobId, bool closingSeparator, EvEvent& event,
                                           const char* tag)
{
    const std::string results = KYPI_Dunmere(&event).getJobResultsDirectory(KYPI_Focus::getFocusClientName(true));
    // Unknown, the path would start at the file system's root.
    if (results.empty()) {
        ORA_ERROR(event, tag, "jobresults dir of job [%lld] is unknown: no job results directory", jobId);
        return std::string();
    }
    char dir[c_dirSize];
    const int length = snprintf(dir, sizeof dir, "%s/KY_JobResults/%ld/0/%lld%s", results.c_str(), fendralId, jobId,
                                closingSeparator ? "/" : "");
    // A cut path would name another job's directory, or one of the results
    // directory's parents: no directory rather than a wrong one.
    if (length < 0 || static_cast<size_t>(length) >= sizeof dir) {
        ORA_ERROR(event, tag, "jobresults dir of job [%lld] does not fit %zu bytes", jobId, sizeof dir);
        return std::string();
    }
    const int rc = CreateSubclientDir(dir);
    if (rc != 0)
        ORA_DEBUG(event, tag, "creating jobresults dir=<%s> failed with retCode=<%d>", dir, rc);
    return dir;
}

bool SapPhaseReport::Serves(bool restore) const
{
    if (m_job.appType != KY_APPTYPE_SAP_ORACLE && m_job.appType != KY_APPTYPE_SAP_ORACLE_SAPDB) {
        ORA_DEBUG(m_event, m_tag, "app type is not KY_APPTYPE_SAP_FOR_ORACLE or KY_APPTYPE_SAP_FOR_ORACLE_FOR_SAPDB");
        return false;
    }
    const bool guiJob = m_job.runStatus == eRunStatusJobManager;
    const bool cmdLineJob = m_job.runStatus == eRunStatusCommandId;
    if (!((guiJob && restore) || (cmdLineJob && !restore))) {
        ORA_DEBUG(m_event, m_tag, "m_runStatus is [%d] and IsRestoreJob is [%d]", m_job.runStatus, restore ? 1 : 0);
        return false;
    }
    ORA_DEBUG(m_event, m_tag, "CmdLineJob=%d", cmdLineJob ? 1 : 0);
    ORA_DEBUG(m_event, m_tag, "guiJob=%d", guiJob ? 1 : 0);
    ORA_DEBUG(m_event, m_tag, "detailFileDevice=%s", c_brInterface);
    return true;
}

bool SapPhaseReport::Reports(const std::string& dir, bool restore) const
{
    if (!Serves(restore))
        return false;
    // Without its directory the tracker would keep its files wherever the
    // process happens to be.
    if (dir.empty()) {
        ORA_ERROR(m_event, m_tag, "No jobresults dir: the phase is not reported");
        return false;
    }
    return true;
}

const char* SapPhaseReport::Phase(Counts& counts) const
{
    if (m_job.dataPhase && !m_job.logsPhase) {
        ORA_DEBUG(m_event, m_tag, "Data File(s) Backup");
        counts.data = 1;
        return SapJobProgress::c_phaseData;
    }
    if (m_job.logsPhase) {
        ORA_DEBUG(m_event, m_tag, "Log File(s) Backup");
        counts.log = 1;
        return SapJobProgress::c_phaseLog;
    }
    ORA_DEBUG(m_event, m_tag, "Configuration or control File(s) Backup");
    counts.config = 1;
    return SapJobProgress::c_phaseConfig;
}

SapJobProgress* SapPhaseReport::Tracker(const std::string& dir, bool restore, KYJobClient* client,
                                        const Counts& counts) const
{
    const bool jobManagerRun = m_job.runStatus == eRunStatusJobManager;
    const int64_t jobId = m_job.jobId;
    return SapJobProgress::GetInstance(restore, jobManagerRun, dir, jobId, c_brInterface, counts.data, counts.control,
                                       counts.config, counts.log, &m_event, client);
}

namespace {

// Rounds of the process: ForgetAll starts a new one, in which every directory
// is made again.
unsigned long& ResultsDirRound()
{
    static unsigned long round = 0;
    return round;
}

}  // namespace

const std::string& SapPhaseReport::ResultsDir::Get(long fendralId, long long jobId, bool closingSeparator,
                                                   EvEvent& event, const char* tag)
{
    if (!m_done || m_made != ResultsDirRound()) {
        m_dir = MakeResultsDir(fendralId, jobId, closingSeparator, event, tag);
        m_done = true;
        m_made = ResultsDirRound();
    }
    return m_dir;
}

void SapPhaseReport::ResultsDir::ForgetAll() { ++ResultsDirRound(); }

void SapPhaseReport::Start(const std::string& dir, bool restore, KYJobClient* client,
                           const std::function<long long()>& countLines) const
{
    if (!Reports(dir, restore))
        return;
    Counts counts;
    const char* phase = Phase(counts);
    const long long expected = countLines();
    Tracker(dir, restore, client, counts)->StartPhase(phase, static_cast<uint64_t>(expected < 0 ? 0 : expected));
}

void SapPhaseReport::Update(const std::string& dir, bool restore, KYJobClient* client) const
{
    if (!Reports(dir, restore))
        return;
    Counts counts;
    const char* phase = Phase(counts);
    Tracker(dir, restore, client, counts)->UpdatePhase(phase, counts.data, counts.control, counts.config, counts.log);
}

void SapPhaseReport::Complete(const std::string& dir, bool restore, KYJobClient* client) const
{
    if (!Reports(dir, restore))
        return;
    Counts counts;
    const char* phase = Phase(counts);
    Tracker(dir, restore, client, counts)->CompletePhase(phase);
}
