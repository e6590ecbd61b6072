#include "job/SapJobProgress.h"

#include <algorithm>
#include <atomic>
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

#include "info/KyPaths.h"
#include "jobmgr/KYRstJobClient.h"
#include "util/KyTime.h"

namespace {

const char* const c_tag = "SapJobProgress";
const char* const c_cumulativeFile = "cumulative_expected_phase_end";
const char* const c_progressCountFile = "progress_count_per_file";
// Held by whichever process of the job reads and rewrites the files.
const char* const c_lockFile = "progress.lock";
const char* const c_phases[] = {"data", "control", "log", "config"};
const uint32_t c_phaseEndPauseMs = 3000;
const double c_wholeJob = 100;
// Each phase's share of the whole job.
const double c_backupBulkShare = 90;   // data, log
const double c_backupSmallShare = 10;  // control, config
const double c_restoreDataShare = 70;
const double c_restorePhaseShare = 10;
const int c_detailLevel = 3;
// A progress file holds one number; nothing past this is read.
const size_t c_numberTextLimit = 64;
const size_t c_pathLimit = 1024;
const char* const c_writeFailure = "[%lld] failed to open file [%s]";
const char* const c_completionWriteFailure = "[%lld] failed to open file [%s] to signify [%s] phase completion";
const char* const c_refusedShare = "[%lld] [%s] holds no share of 0 to 100; it counts as 0";

std::mutex g_instanceMutex;
std::unique_ptr<SapJobProgress> g_instance;

bool KnownInterface(const std::string& name)
{
    return name == "util_file" || name == "util_vol" || name == "rman_util";
}

// The start of a small file, read without following a link; false when it is
// missing or no regular file.
bool ReadNumberText(const std::string& path, std::string& text)
{
    const int fd = ::open(path.c_str(), O_RDONLY | O_NOFOLLOW | O_CLOEXEC | O_NONBLOCK);
    if (fd < 0)
        return false;
    struct stat st {};
    char buffer[c_numberTextLimit];
    ssize_t n = -1;
    if (::fstat(fd, &st) == 0 && S_ISREG(st.st_mode))
        n = ::read(fd, buffer, sizeof(buffer));
    ::close(fd);
    if (n < 0)
        return false;
    text.assign(buffer, static_cast<size_t>(n));
    return true;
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

// A file's new content, written owner-only under a name of its own and put in
// place by a rename, so readers see the old number or the new one, and a link
// planted under the file's name is replaced, never followed.
class Replacement {
public:
    explicit Replacement(const std::string& path) : m_path(path)
    {
        static std::atomic<unsigned> s_count{0};
        m_temp = path + "." + std::to_string(::getpid()) + "-" + std::to_string(++s_count) + ".tmp";
        m_fd = ::open(m_temp.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0600);
    }
    ~Replacement()
    {
        if (m_fd >= 0) {
            ::close(m_fd);
            ::unlink(m_temp.c_str());
        }
    }
    Replacement(const Replacement&) = delete;
    Replacement& operator=(const Replacement&) = delete;

    bool Opened() const { return m_fd >= 0; }

    bool Commit(const std::string& text)
    {
        if (m_fd < 0)
            return false;
        const bool written = ::write(m_fd, text.data(), text.size()) == static_cast<ssize_t>(text.size());
        const bool closed = ::close(m_fd) == 0;
        m_fd = -1;
        if (written && closed && ::rename(m_temp.c_str(), m_path.c_str()) == 0)
            return true;
        ::unlink(m_temp.c_str());
        return false;
    }

private:
    std::string m_path;
    std::string m_temp;
    int m_fd;
};

// The progress directory's lock, held across a read and rewrite of its files.
class ProgressLock {
public:
    explicit ProgressLock(const std::string& directory)
        : m_fd(::open((directory + "/" + c_lockFile).c_str(), O_RDWR | O_CREAT | O_NOFOLLOW | O_CLOEXEC, 0600))
    {
        if (m_fd < 0)
            return;
        int rc;
        do
            rc = ::flock(m_fd, LOCK_EX);
        while (rc < 0 && errno == EINTR);
    }
    ~ProgressLock()
    {
        if (m_fd >= 0)
            ::close(m_fd);
    }
    ProgressLock(const ProgressLock&) = delete;
    ProgressLock& operator=(const ProgressLock&) = delete;

private:
    int m_fd;
};

// The debug switch counts only as a regular file of the agent's own user, so
// nobody else can turn on the detailed lines.
bool DebugSwitchIsSet()
{
    char directory[c_pathLimit];
    if (GetSystemTempDir(directory, sizeof(directory)) != 0)
        return false;
    const std::string path = std::string(directory) + "/" + SapJobProgress::c_debugSwitchFileName;
    struct stat st {};
    return ::lstat(path.c_str(), &st) == 0 && S_ISREG(st.st_mode) && st.st_uid == ::geteuid();
}

}  // namespace

const char* const SapJobProgress::c_debugSwitchFileName = "SapJobProgress.debug";
bool SapJobProgress::sapJobProgressDebug = false;

SapJobProgress* SapJobProgress::GetInstance(const bool& restore, const bool& jobManagerRun,
                                            const std::string& directory, const int64_t& jobId,
                                            const std::string& brInterface, const int64_t& dataCount,
                                            const int64_t& controlCount, const int64_t& configCount,
                                            const int64_t& logCount, EvEvent* event, KYJobClient* jobClient)
{
    std::lock_guard<std::mutex> lock(g_instanceMutex);
    if (!g_instance)
        g_instance.reset(new SapJobProgress(restore, jobManagerRun, directory, jobId, brInterface, dataCount,
                                            controlCount, configCount, logCount, event, jobClient));
    return g_instance.get();
}

void SapJobProgress::ResetInstance()
{
    std::lock_guard<std::mutex> lock(g_instanceMutex);
    g_instance.reset();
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
        m_event->Debug(c_tag, "Constructor");
        sapJobProgressDebug = DebugSwitchIsSet();
        ReadPercentValueForCompletedPhases();
    } catch (const std::exception&) {
        m_event->Error(c_tag, "Exception inside Constructor");
    }
}

std::string SapJobProgress::FilePath(const char* name) const
{
    char path[c_pathLimit];
    std::snprintf(path, sizeof(path), "%s/%s", m_directory.c_str(), name);
    return path;
}

std::string SapJobProgress::PercentPath(const std::string& phase) const
{
    char path[c_pathLimit];
    std::snprintf(path, sizeof(path), "%s/%s.percent", m_directory.c_str(), phase.c_str());
    return path;
}

bool SapJobProgress::timeToUpdateByTime() { return true; }

double SapJobProgress::GetIncrementValueForCurrentPhase(const std::string& phase, int64_t dataCount,
                                                        int64_t controlCount, int64_t configCount, int64_t logCount)
{
    if (!KnownInterface(m_interface)) {
        m_event->Debug(c_tag, "WARNING: STRATEGY NOT DECIDED FOR SETTING THE PERCENTAGE IN GUI. interface is: [%s]\n",
                       m_interface.c_str());
        return 0;
    }
    if (!m_restore) {
        if (phase == "data" || phase == "log")
            return c_backupBulkShare;
        if (phase == "control" || phase == "config")
            return c_backupSmallShare;
        return 0;
    }
    if (phase == "data")
        return c_restoreDataShare;
    if (phase == "control")
        return m_controlCount != 0 && controlCount != 0 ? c_restorePhaseShare : 0;
    if (phase == "config")
        return m_configCount != 0 && configCount != 0 ? c_restorePhaseShare : 0;
    if (phase == "log")
        return m_logCount != 0 && logCount != 0 ? c_restorePhaseShare : 0;
    return 0;
}

bool SapJobProgress::ReadShare(const std::string& path, double& share)
{
    std::string text;
    if (!ReadNumberText(path, text) || !ParseShare(text, share))
        return false;
    if (std::isfinite(share) && share >= 0 && share <= c_wholeJob)
        return true;
    m_event->Error(c_tag, c_refusedShare, static_cast<long long>(m_jobId), path.c_str());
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
        m_event->Error(c_tag, "Exception");
    }
    // The phases of a job can add up to more than the whole job.
    m_PercentCompleted = std::min(sum, c_wholeJob);
    return static_cast<int64_t>(m_PercentCompleted);
}

bool SapJobProgress::WriteNumber(const std::string& path, uint64_t number)
{
    Replacement file(path);
    if (file.Opened() && file.Commit(std::to_string(number)))
        return true;
    m_event->Error(c_tag, c_writeFailure, static_cast<long long>(m_jobId), path.c_str());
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
            m_event->Error(c_tag, "[%lld] restore progress needs a restore job client",
                           static_cast<long long>(m_jobId));
            return;
        }
        if (restoreClient->setPercentage(value))
            restoreClient->updateInfo(false, nullptr);
    } else {
        m_jobClient->updateJobProgress(value);
    }
    if (sapJobProgressDebug)
        m_event->DebugLvl(c_tag, c_detailLevel, "[%lld] reported %d percent", static_cast<long long>(m_jobId), value);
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
            m_event->DebugLvl(c_tag, c_detailLevel, "[%lld] phase [%s] starts, cumulative expected %llu",
                              static_cast<long long>(m_jobId), phase.c_str(),
                              static_cast<unsigned long long>(m_cumulative));
        if (m_jobClient && !m_restore && m_PercentCompleted > 0)
            m_jobClient->updateJobProgress(static_cast<int32_t>(m_PercentCompleted));
    } catch (...) {
        m_event->Error(c_tag, "Exception");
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
            m_event->DebugLvl(c_tag, c_detailLevel, "[%lld] phase [%s] count %llu calculated %f max %f",
                              static_cast<long long>(m_jobId), phase.c_str(), static_cast<unsigned long long>(count),
                              calculated, max);
        if (m_jobClient && timeToUpdateByTime() && m_PercentCompleted < calculated && calculated <= max &&
            calculated > 0 && calculated < c_wholeJob)
            Report(calculated);
    } catch (...) {
        m_event->Error(c_tag, "Exception");
        throw;
    }
}

void SapJobProgress::WritePercentValueForCompletedPhases(const std::string& phase)
{
    const std::string path = PercentPath(phase);
    Replacement file(path);
    if (!file.Opened())
        m_event->Error(c_tag, c_completionWriteFailure, static_cast<long long>(m_jobId), path.c_str(), phase.c_str());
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
    if (file.Opened() && !file.Commit(text))
        m_event->Error(c_tag, c_completionWriteFailure, static_cast<long long>(m_jobId), path.c_str(), phase.c_str());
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
        m_event->Error(c_tag, "Exception");
    }
    KyMilliSleep(c_phaseEndPauseMs);
}
