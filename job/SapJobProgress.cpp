#include "job/SapJobProgress.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <exception>
#include <fstream>
#include <mutex>

#include <sys/stat.h>

#include "event/EvEvent.h"
#include "jobmgr/KYRstJobClient.h"
#include "util/KyTime.h"

namespace {

const char* const kTag = "SapJobProgress";
const char* const kCumulativeFile = "cumulative_expected_phase_end";
const char* const kProgressCountFile = "progress_count_per_file";
const char* const kPhases[] = {"data", "control", "log", "config"};
const uint32_t kPhaseEndPauseMs = 3000;

std::mutex g_instanceMutex;
std::unique_ptr<SapJobProgress> g_instance;

bool KnownInterface(const std::string& name)
{
    return name == "util_file" || name == "util_vol" || name == "rman_util";
}

// One number from a file; a missing file or one without a number counts as 0.
template <typename T>
T ReadNumber(const std::string& path, bool* opened = nullptr)
{
    std::ifstream in(path);
    if (opened)
        *opened = static_cast<bool>(in);
    T value = 0;
    if (!in || !(in >> value))
        return 0;
    return value;
}

// Replaces the file's number; a file that cannot be written is logged.
void WriteNumber(const std::string& path, uint64_t value, EvEvent* event, int64_t jobId)
{
    std::ofstream out(path, std::ios::out | std::ios::trunc);
    if (!out) {
        if (event)
            event->Error(kTag, "[%lld] failed to open file [%s]", static_cast<long long>(jobId), path.c_str());
    } else {
        out << value;
    }
}

}  // namespace

const char* const SapJobProgress::kDefaultDebugSwitchFile = "/tmp/SapJobProgress.debug";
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

SapJobProgress::SapJobProgress(const bool& restore, const bool& jobManagerRun, const std::string& directory,
                               const int64_t& jobId, const std::string& brInterface, const int64_t& dataCount,
                               const int64_t& controlCount, const int64_t& configCount, const int64_t& logCount,
                               EvEvent* event, KYJobClient* jobClient, const std::string& debugSwitchFile)
    : m_event(event), m_jobClient(jobClient), m_jobId(jobId), m_directory(directory),
      m_jobManagerRun(jobManagerRun), m_interface(brInterface), m_restore(restore), m_logCount(logCount),
      m_dataCount(dataCount), m_controlCount(controlCount), m_configCount(configCount), m_PercentCompleted(0.0),
      m_cumulative(0)
{
    try {
        if (m_event)
            m_event->Debug(kTag, "Constructor");
        struct stat st{};
        sapJobProgressDebug = ::stat(debugSwitchFile.c_str(), &st) == 0;
        ReadPercentValueForCompletedPhases();
    } catch (const std::exception&) {
        if (m_event)
            m_event->Error(kTag, "Exception inside Constructor");
    }
}

std::string SapJobProgress::FilePath(const char* name) const
{
    char path[1024];
    std::snprintf(path, sizeof(path), "%s/%s", m_directory.c_str(), name);
    return path;
}

std::string SapJobProgress::PercentPath(const std::string& phase) const
{
    char path[1024];
    std::snprintf(path, sizeof(path), "%s/%s.percent", m_directory.c_str(), phase.c_str());
    return path;
}

bool SapJobProgress::timeToUpdateByTime()
{
    return true;
}

double SapJobProgress::GetIncrementValueForCurrentPhase(const std::string& phase, int64_t dataCount,
                                                        int64_t controlCount, int64_t configCount,
                                                        int64_t logCount)
{
    if (!KnownInterface(m_interface)) {
        if (m_event)
            m_event->Debug(kTag, "WARNING: STRATEGY NOT DECIDED FOR SETTING THE PERCENTAGE IN GUI. interface is: [%s]\n",
                           m_interface.c_str());
        return 0;
    }
    if (!m_restore) {
        if (phase == "data" || phase == "log")
            return 90;
        if (phase == "control" || phase == "config")
            return 10;
        return 0;
    }
    if (phase == "data")
        return 70;
    if (phase == "control")
        return m_controlCount != 0 && controlCount != 0 ? 10 : 0;
    if (phase == "config")
        return m_configCount != 0 && configCount != 0 ? 10 : 0;
    if (phase == "log")
        return m_logCount != 0 && logCount != 0 ? 10 : 0;
    return 0;
}

int64_t SapJobProgress::ReadPercentValueForCompletedPhases()
{
    double sum = 0;
    try {
        for (const char* phase : kPhases) {
            bool opened = false;
            const double share = ReadNumber<double>(PercentPath(phase), &opened);
            if (opened)
                sum += share;
        }
    } catch (const std::exception&) {
        if (m_event)
            m_event->Error(kTag, "Exception");
    }
    m_PercentCompleted = sum;
    return static_cast<int64_t>(m_PercentCompleted);
}

uint64_t SapJobProgress::ReadCumulativeCountTillNow()
{
    m_cumulative = ReadNumber<uint64_t>(FilePath(kCumulativeFile));
    return m_cumulative;
}

void SapJobProgress::WriteCumulativeCountTillNow(uint64_t count)
{
    WriteNumber(FilePath(kCumulativeFile), count, m_event, m_jobId);
    m_cumulative = count;
}

uint64_t SapJobProgress::IncrementProgressCountTillNow(uint64_t addend)
{
    const std::string path = FilePath(kProgressCountFile);
    const uint64_t count = ReadNumber<uint64_t>(path) + addend;
    WriteNumber(path, count, m_event, m_jobId);
    return count;
}

void SapJobProgress::Report(double percentage)
{
    const int32_t value = static_cast<int32_t>(percentage);
    if (m_restore) {
        // A restore reports through its restore job client only.
        KYRstJobClient* restoreClient = dynamic_cast<KYRstJobClient*>(m_jobClient);
        if (!restoreClient) {
            if (m_event)
                m_event->Error(kTag, "[%lld] restore progress needs a restore job client",
                               static_cast<long long>(m_jobId));
            return;
        }
        if (restoreClient->setPercentage(value))
            restoreClient->updateInfo(false, nullptr);
    } else {
        m_jobClient->updateJobProgress(value);
    }
    if (sapJobProgressDebug && m_event)
        m_event->DebugLvl(kTag, 3, "[%lld] reported %d percent", static_cast<long long>(m_jobId), value);
}

void SapJobProgress::StartPhase(const std::string& phase, uint64_t expected)
{
    try {
        ReadPercentValueForCompletedPhases();
        WriteCumulativeCountTillNow(ReadCumulativeCountTillNow() + expected);
        if (sapJobProgressDebug && m_event)
            m_event->DebugLvl(kTag, 3, "[%lld] phase [%s] starts, cumulative expected %llu",
                              static_cast<long long>(m_jobId), phase.c_str(),
                              static_cast<unsigned long long>(m_cumulative));
        if (m_jobClient && !m_restore && m_PercentCompleted > 0)
            m_jobClient->updateJobProgress(static_cast<int32_t>(m_PercentCompleted));
    } catch (...) {
        if (m_event)
            m_event->Error(kTag, "Exception");
        throw;
    }
}

void SapJobProgress::UpdatePhase(const std::string& phase, int64_t dataCount, int64_t controlCount,
                                 int64_t configCount, int64_t logCount)
{
    try {
        const double share = GetIncrementValueForCurrentPhase(phase, dataCount, controlCount, configCount, logCount);
        double max = m_PercentCompleted + share;
        const uint64_t count = IncrementProgressCountTillNow(1);
        if (max > 100)
            max = std::max(m_PercentCompleted, share);
        double calculated = m_cumulative != 0 ? static_cast<double>(count) / static_cast<double>(m_cumulative) * 100
                                              : 0;
        calculated = calculated / (100 / max);
        if (sapJobProgressDebug && m_event)
            m_event->DebugLvl(kTag, 3, "[%lld] phase [%s] count %llu calculated %f max %f",
                              static_cast<long long>(m_jobId), phase.c_str(), static_cast<unsigned long long>(count),
                              calculated, max);
        if (m_jobClient && timeToUpdateByTime() && m_PercentCompleted < calculated && calculated <= max &&
            calculated > 0 && calculated < 100)
            Report(calculated);
    } catch (...) {
        if (m_event)
            m_event->Error(kTag, "Exception");
        throw;
    }
}

void SapJobProgress::WritePercentValueForCompletedPhases(const std::string& phase)
{
    const std::string path = PercentPath(phase);
    std::ofstream out(path, std::ios::out | std::ios::trunc);
    if (!out && m_event)
        m_event->Error(kTag, "[%lld] failed to open file [%s] to signify [%s] phase completion",
                       static_cast<long long>(m_jobId), path.c_str(), phase.c_str());
    const double share =
        GetIncrementValueForCurrentPhase(phase, m_dataCount, m_controlCount, m_configCount, m_logCount);
    if (m_jobClient) {
        double total = m_PercentCompleted + share;
        if (total > 100)
            total = std::max(m_PercentCompleted, share);
        if (share > 0 && out)
            out << share;
        if (total > 0)
            Report(total);
    }
}

void SapJobProgress::CompletePhase(const std::string& phase)
{
    try {
        ReadPercentValueForCompletedPhases();
        WritePercentValueForCompletedPhases(phase);
    } catch (...) {
        if (m_event)
            m_event->Error(kTag, "Exception");
    }
    KyMilliSleep(kPhaseEndPauseMs);
}
