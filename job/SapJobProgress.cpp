#include "job/SapJobProgress.h"

#include <algorithm>
#include <cerrno>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <exception>
#include <limits>
#include <mutex>
#include <sstream>

#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include "common/RawEventArguments.h"
#include "common/ShownFormat.h"
#include "host/FileDescriptor.h"
#include "host/FlockFile.h"
#include "host/HostFolders.h"
#include "host/ProcessWideMutex.h"
#include "host/files/OwnerOnlyFile.h"
#include "jobmgr/KYRstJobClient.h"
#include "util/KyTime.h"
#include "util/kycast.h"

namespace {

const char* const c_tag = "SapJobProgress";
const char* const c_cumulativeFile = "cumulative_expected_phase_end";
const char* const c_progressCountFile = "progress_count_per_file";
// Held by whichever process of the job reads and rewrites the files.
const char* const c_lockFile = "progress.lock";
const char* const c_phases[] = {SapJobProgress::c_phaseData, SapJobProgress::c_phaseControl, SapJobProgress::c_phaseLog,
                                SapJobProgress::c_phaseConfig};
const uint32_t c_phaseEndPauseMs = 3000;
const double c_wholeJob = 100;
// Each phase's share of the whole job.
const double c_backupBulkShare = 90;   // data, log
const double c_backupSmallShare = 10;  // control, config
const double c_restoreDataShare = 70;
const double c_restorePhaseShare = 10;
const int c_detailLevel = 3;
// A progress file holds one number; a larger file holds none.
const size_t c_numberTextLimit = 64;
const int c_lockLooks = 2;
const size_t c_pathLimit = 1024;
const char* const c_writeFailure = "[%lld] failed to open file [%s]";
const char* const c_completionWriteFailure = "[%lld] failed to open file [%s] to signify [%s] phase completion";
const char* const c_refusedShare = "[%lld] [%s] holds no share of 0 to 100; it counts as 0";

// Held only to look at or swap the tracker, never while one is made or
// destroyed: a tracker reads its files as it is made.
ProcessWideMutex g_instanceMutex;
std::unique_ptr<SapJobProgress> g_instance;

bool KnownInterface(const std::string& name)
{
    return name == SapJobProgress::c_interfaceUtilFile || name == SapJobProgress::c_interfaceUtilVol ||
           name == SapJobProgress::c_interfaceRmanUtil;
}

// A small file of this user in the progress directory; false when it is
// missing, larger than a number, or one the job could not have written.
bool ReadNumberText(const std::string& path, std::string& text)
{
    std::string refusal;
    return OwnerOnlyFile::Read(path, c_numberTextLimit, OwnerOnlyFile::eSharedFolder, OwnerOnlyFile::c_othersMayRead,
                               text, refusal);
}

// The number a stream would read at the start of the text (after white space);
// false when there is none or it does not fit.
bool ParseCount(const std::string& text, uint64_t& value)
{
    const char* start = text.c_str();
    while (*start == ' ' || *start == '\t' || *start == '\n' || *start == '\r' || *start == '\v' || *start == '\f')
        ++start;
    if (*start == '+')
        ++start;
    if (*start < '0' || *start > '9')
        return false;
    errno = 0;
    char* end = nullptr;
    const unsigned long long parsed = std::strtoull(start, &end, 10);
    if (errno == ERANGE)
        return false;
    value = parsed;
    return true;
}

bool ParseShare(const std::string& text, double& value)
{
    const char* start = text.c_str();
    char* end = nullptr;
    const double parsed = std::strtod(start, &end);
    if (end == start)
        return false;
    value = parsed;
    return true;
}

uint64_t ReadCount(const std::string& path)
{
    std::string text;
    uint64_t count = 0;
    if (!ReadNumberText(path, text) || !ParseCount(text, count))
        return 0;
    return count;
}

uint64_t SaturatingAdd(uint64_t a, uint64_t b)
{
    return a > std::numeric_limits<uint64_t>::max() - b ? std::numeric_limits<uint64_t>::max() : a + b;
}

std::string ShareText(double share)
{
    std::ostringstream out;
    out << share;
    return out.str();
}

// The progress directory's lock, held across a read and rewrite of its files.
class ProgressLock {
public:
    explicit ProgressLock(const std::string& directory)
    {
        const std::string path = directory + "/" + c_lockFile;
        std::string refusal;
        FileDescriptor file;
        // Made by whichever process of the job comes first; taken only as the job's own.
        for (int look = 0; look < c_lockLooks && !file.IsOpen(); ++look) {
            file = OwnerOnlyFile::Open(path, O_RDWR, OwnerOnlyFile::eSharedFolder, OwnerOnlyFile::c_othersMayRead,
                                       refusal);
            if (!file.IsOpen() && errno == ENOENT)
                file =
                    OwnerOnlyFile::Create(path, OwnerOnlyFile::eSharedFolder, OwnerOnlyFile::c_ownerOnlyMode, refusal);
            if (!file.IsOpen() && errno != EEXIST)
                break;
        }
        if (!file.IsOpen())
            return;
        m_lock.Adopt(file.Release());
        m_lock.Take(LOCK_EX);
    }

private:
    // Given back before the close, and never by a forked child's copy.
    FlockFile m_lock;
};

// The debug switch counts only as a regular file of the agent's own user, so
// nobody else can turn on the detailed lines.
bool DebugSwitchIsSet()
{
    const std::string path = HostFolders::TempDir() + "/" + SapJobProgress::c_debugSwitchFileName;
    std::string refusal;
    return OwnerOnlyFile::Open(path, O_RDONLY, OwnerOnlyFile::eSharedFolder, OwnerOnlyFile::c_othersMayWrite, refusal)
        .IsOpen();
}

}  // namespace

const char* const SapJobProgress::c_debugSwitchFileName = "SapJobProgress.debug";
std::atomic<bool> SapJobProgress::sapJobProgressDebug{false};

SapJobProgress* SapJobProgress::GetInstance(const bool& restore, const bool& jobManagerRun,
                                            const std::string& directory, const int64_t& jobId,
                                            const std::string& brInterface, const int64_t& dataCount,
                                            const int64_t& controlCount, const int64_t& configCount,
                                            const int64_t& logCount, EvEvent* event, KYJobClient* jobClient)
{
    {
        const std::lock_guard<ProcessWideMutex> lock(g_instanceMutex);
        if (g_instance)
            return g_instance.get();
    }
    // Made outside the lock, so that no thread waits on its file reads and no
    // child forked meanwhile inherits the lock held. Of two first calls at
    // once, the tracker published first is the process's; the other is let go.
    std::unique_ptr<SapJobProgress> made(new SapJobProgress(restore, jobManagerRun, directory, jobId, brInterface,
                                                            dataCount, controlCount, configCount, logCount, event,
                                                            jobClient));
    const std::lock_guard<ProcessWideMutex> lock(g_instanceMutex);
    if (!g_instance)
        g_instance = std::move(made);
    return g_instance.get();
}

void SapJobProgress::ResetInstance()
{
    std::unique_ptr<SapJobProgress> forgotten;
    {
        const std::lock_guard<ProcessWideMutex> lock(g_instanceMutex);
        forgotten = std::move(g_instance);
    }
    sapJobProgressDebug = false;
}

SapJobProgress::SapJobProgress(const bool& restore, const bool& jobManagerRun, const std::string& directory,
                               const int64_t& jobId, const std::string& brInterface, const int64_t& dataCount,
                               const int64_t& controlCount, const int64_t& configCount, const int64_t& logCount,
                               EvEvent* event, KYJobClient* jobClient)
    : m_event(event), m_jobClient(jobClient), m_jobId(jobId), m_directory(directory), m_jobManagerRun(jobManagerRun),
      m_interface(brInterface), m_restore(restore), m_logCount(logCount), m_dataCount(dataCount),
      m_controlCount(controlCount), m_configCount(configCount), m_PercentCompleted(0.0), m_cumulative(0)
{
    try {
        ORA_DEBUG(*m_event, c_tag, "Constructor");
        sapJobProgressDebug = DebugSwitchIsSet();
        ReadPercentValueForCompletedPhases();
    } catch (const std::exception&) {
        ORA_ERROR(*m_event, c_tag, "Exception inside Constructor");
    }
}

// A path that does not fit is empty rather than cut: a cut one names another
// file, which would then be read or written in place of the job's own.
std::string SapJobProgress::FilePath(const char* name) const
{
    char path[c_pathLimit];
    const int length = std::snprintf(path, sizeof(path), "%s/%s", m_directory.c_str(), name);
    return length < 0 || static_cast<size_t>(length) >= sizeof(path) ? std::string() : std::string(path);
}

std::string SapJobProgress::PercentPath(const std::string& phase) const
{
    char path[c_pathLimit];
    const int length = std::snprintf(path, sizeof(path), "%s/%s.percent", m_directory.c_str(), phase.c_str());
    return length < 0 || static_cast<size_t>(length) >= sizeof(path) ? std::string() : std::string(path);
}

bool SapJobProgress::timeToUpdateByTime() { return true; }

double SapJobProgress::GetIncrementValueForCurrentPhase(const std::string& phase, int64_t dataCount,
                                                        int64_t controlCount, int64_t configCount, int64_t logCount)
{
    if (!KnownInterface(m_interface)) {
        ORA_DEBUG(*m_event, c_tag,
                  "WARNING: STRATEGY NOT DECIDED FOR SETTING THE PERCENTAGE IN GUI. interface is: [%s]\n", m_interface);
        return 0;
    }
    if (!m_restore) {
        if (phase == c_phaseData || phase == c_phaseLog)
            return c_backupBulkShare;
        if (phase == c_phaseControl || phase == c_phaseConfig)
            return c_backupSmallShare;
        return 0;
    }
    if (phase == c_phaseData)
        return c_restoreDataShare;
    if (phase == c_phaseControl)
        return m_controlCount != 0 && controlCount != 0 ? c_restorePhaseShare : 0;
    if (phase == c_phaseConfig)
        return m_configCount != 0 && configCount != 0 ? c_restorePhaseShare : 0;
    if (phase == c_phaseLog)
        return m_logCount != 0 && logCount != 0 ? c_restorePhaseShare : 0;
    return 0;
}

bool SapJobProgress::ReadShare(const std::string& path, double& share)
{
    std::string text;
    if (!ReadNumberText(path, text)) {
        // Too long for a number is no share either.
        if (errno == EFBIG)
            ORA_ERROR(*m_event, c_tag, c_refusedShare, kycast::lld(m_jobId), path);
        return false;
    }
    if (!ParseShare(text, share))
        return false;
    if (std::isfinite(share) && share >= 0 && share <= c_wholeJob)
        return true;
    ORA_ERROR(*m_event, c_tag, c_refusedShare, kycast::lld(m_jobId), path);
    return false;
}

int64_t SapJobProgress::ReadPercentValueForCompletedPhases()
{
    double sum = 0;
    try {
        for (const char* phase : c_phases) {
            double share = 0;
            if (ReadShare(PercentPath(phase), share))
                sum += share;
        }
    } catch (const std::exception&) {
        ORA_ERROR(*m_event, c_tag, "Exception");
    }
    // The phases of a job can add up to more than the whole job.
    m_PercentCompleted = std::min(sum, c_wholeJob);
    return static_cast<int64_t>(m_PercentCompleted);
}

bool SapJobProgress::WriteNumber(const std::string& path, uint64_t number)
{
    std::string refusal;
    if (OwnerOnlyFile::Write(path, std::to_string(number), OwnerOnlyFile::eSharedFolder, refusal))
        return true;
    ORA_ERROR(*m_event, c_tag, c_writeFailure, kycast::lld(m_jobId), path);
    return false;
}

uint64_t SapJobProgress::ReadCumulativeCountTillNow()
{
    m_cumulative = ReadCount(FilePath(c_cumulativeFile));
    return m_cumulative;
}

void SapJobProgress::WriteCumulativeCountTillNow(uint64_t count)
{
    WriteNumber(FilePath(c_cumulativeFile), count);
    m_cumulative = count;
}

uint64_t SapJobProgress::IncrementProgressCountTillNow(uint64_t addend)
{
    const std::string path = FilePath(c_progressCountFile);
    ProgressLock lock(m_directory);
    const uint64_t count = SaturatingAdd(ReadCount(path), addend);
    WriteNumber(path, count);
    return count;
}

void SapJobProgress::Report(double percentage)
{
    // Whatever the files held, the job manager gets a percentage.
    const double bounded = percentage >= 0 ? std::min(percentage, c_wholeJob) : 0;
    const int32_t value = static_cast<int32_t>(bounded);
    if (m_restore) {
        // A restore reports through its restore job client only.
        KYRstJobClient* restoreClient = dynamic_cast<KYRstJobClient*>(m_jobClient);
        if (!restoreClient) {
            ORA_ERROR(*m_event, c_tag, "[%lld] restore progress needs a restore job client", kycast::lld(m_jobId));
            return;
        }
        if (restoreClient->setPercentage(value))
            restoreClient->updateInfo(false, nullptr);
    } else {
        m_jobClient->updateJobProgress(value);
    }
    if (sapJobProgressDebug)
        ORA_DEBUG_LVL(*m_event, c_tag, c_detailLevel, "[%lld] reported %d percent", kycast::lld(m_jobId), value);
}

void SapJobProgress::StartPhase(const std::string& phase, uint64_t expected)
{
    try {
        ReadPercentValueForCompletedPhases();
        {
            ProgressLock lock(m_directory);
            WriteCumulativeCountTillNow(SaturatingAdd(ReadCumulativeCountTillNow(), expected));
        }
        if (sapJobProgressDebug)
            ORA_DEBUG_LVL(*m_event, c_tag, c_detailLevel, "[%lld] phase [%s] starts, cumulative expected %llu",
                          kycast::lld(m_jobId), phase, static_cast<unsigned long long>(m_cumulative));
        if (m_jobClient && !m_restore && m_PercentCompleted > 0)
            m_jobClient->updateJobProgress(static_cast<int32_t>(m_PercentCompleted));
    } catch (...) {
        ORA_ERROR(*m_event, c_tag, "Exception");
        throw;
    }
}

void SapJobProgress::UpdatePhase(const std::string& phase, int64_t dataCount, int64_t controlCount, int64_t configCount,
                                 int64_t logCount)
{
    try {
        const double share = GetIncrementValueForCurrentPhase(phase, dataCount, controlCount, configCount, logCount);
        double max = m_PercentCompleted + share;
        const uint64_t count = IncrementProgressCountTillNow(1);
        if (max > c_wholeJob)
            max = std::max(m_PercentCompleted, share);
        double calculated =
            m_cumulative != 0 ? static_cast<double>(count) / static_cast<double>(m_cumulative) * c_wholeJob : 0;
        calculated = calculated / (c_wholeJob / max);
        if (sapJobProgressDebug)
            ORA_DEBUG_LVL(*m_event, c_tag, c_detailLevel, "[%lld] phase [%s] count %llu calculated %f max %f",
                          kycast::lld(m_jobId), phase, static_cast<unsigned long long>(count), calculated, max);
        if (m_jobClient && timeToUpdateByTime() && m_PercentCompleted < calculated && calculated <= max &&
            calculated > 0 && calculated < c_wholeJob)
            Report(calculated);
    } catch (...) {
        ORA_ERROR(*m_event, c_tag, "Exception");
        throw;
    }
}

void SapJobProgress::WritePercentValueForCompletedPhases(const std::string& phase)
{
    const std::string path = PercentPath(phase);
    const double share =
        GetIncrementValueForCurrentPhase(phase, m_dataCount, m_controlCount, m_configCount, m_logCount);
    // Without a job client the phase's file is left empty.
    std::string text;
    double total = 0;
    if (m_jobClient) {
        total = m_PercentCompleted + share;
        if (total > c_wholeJob)
            total = std::max(m_PercentCompleted, share);
        if (share > 0)
            text = ShareText(share);
    }
    std::string refusal;
    if (!OwnerOnlyFile::Write(path, text, OwnerOnlyFile::eSharedFolder, refusal))
        ORA_ERROR(*m_event, c_tag, c_completionWriteFailure, kycast::lld(m_jobId), path, phase);
    if (m_jobClient && total > 0)
        Report(total);
}

void SapJobProgress::CompletePhase(const std::string& phase)
{
    try {
        ProgressLock lock(m_directory);
        ReadPercentValueForCompletedPhases();
        WritePercentValueForCompletedPhases(phase);
    } catch (...) {
        ORA_ERROR(*m_event, c_tag, "Exception");
    }
    KyMilliSleep(c_phaseEndPauseMs);
}
