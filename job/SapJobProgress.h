#pragma once

#include <atomic>
#include <cstdint>
#include <memory>
#include <string>

#include "common/OraExport.h"
#include "job/JobEvent.h"

class KYJobClient;

// Turns the per-file progress of SAP BR*Tools phases ("data", "control",
// "config", "log") into the job's percentage. What every process of the job
// must see lives in small files of a progress directory: the share of each
// finished phase ("<phase>.percent"), the expected file count up to the end of
// the current phase ("cumulative_expected_phase_end") and the files processed
// so far ("progress_count_per_file").
//
// The channels of a job share these files: each is replaced whole (owner-only,
// through a temporary file and a rename, never through a link), read only when
// it is this user's own and others cannot change it, and every read-and-rewrite
// holds the directory's lock file, so no count is lost. A
// share outside 0 to 100 is not taken from a file, and no percentage outside
// 0 to 100 reaches the job manager.
class ORA_EXPORT SapJobProgress {
public:
    // The debug switch file, in the host's temporary directory.
    static const char* const c_debugSwitchFileName;  // "SapJobProgress.debug"
    // The phases, as BR*Tools and the agents name them.
    static constexpr const char* c_phaseData = "data";
    static constexpr const char* c_phaseControl = "control";
    static constexpr const char* c_phaseLog = "log";
    static constexpr const char* c_phaseConfig = "config";
    // The backup interfaces whose phases have shares, the agents' own among them.
    static constexpr const char* c_interfaceUtilFile = "util_file";
    static constexpr const char* c_interfaceUtilVol = "util_vol";
    static constexpr const char* c_interfaceRmanUtil = "rman_util";

    // The process's tracker; the first call's values make it, later calls
    // get the same tracker whatever they pass.
    static SapJobProgress* GetInstance(const bool& restore, const bool& jobManagerRun, const std::string& directory,
                                       const int64_t& jobId, const std::string& brInterface, const int64_t& dataCount,
                                       const int64_t& controlCount, const int64_t& configCount, const int64_t& logCount,
                                       EvEvent* event, KYJobClient* jobClient);

    // Forgets the process's tracker and its debug switch, so that the next
    // GetInstance makes a new one: for a process that starts over, such as a
    // test. Not part of the library's boundary.
    __attribute__((visibility("hidden"))) static void ResetInstance();

    SapJobProgress(const bool& restore, const bool& jobManagerRun, const std::string& directory, const int64_t& jobId,
                   const std::string& brInterface, const int64_t& dataCount, const int64_t& controlCount,
                   const int64_t& configCount, const int64_t& logCount, EvEvent* event, KYJobClient* jobClient);

    void StartPhase(const std::string& phase, uint64_t expected);
    void UpdatePhase(const std::string& phase, int64_t dataCount, int64_t controlCount, int64_t configCount,
                     int64_t logCount);
    void CompletePhase(const std::string& phase);

    double GetIncrementValueForCurrentPhase(const std::string& phase, int64_t dataCount, int64_t controlCount,
                                            int64_t configCount, int64_t logCount);
    int64_t ReadPercentValueForCompletedPhases();
    uint64_t ReadCumulativeCountTillNow();
    void WriteCumulativeCountTillNow(uint64_t count);
    uint64_t IncrementProgressCountTillNow(uint64_t addend);
    void WritePercentValueForCompletedPhases(const std::string& phase);
    bool timeToUpdateByTime();

    double PercentCompleted() const { return m_PercentCompleted; }
    uint64_t CumulativeCount() const { return m_cumulative; }
    const std::string& Directory() const { return m_directory; }
    static bool DebugSwitch() { return sapJobProgressDebug; }

private:
    std::string FilePath(const char* name) const;
    std::string PercentPath(const std::string& phase) const;
    void Report(double percentage);
    // The share a finished phase left, when it is one (0 to 100).
    bool ReadShare(const std::string& path, double& share);
    // Replaces a count file's number; false (logged) when it could not be written.
    bool WriteNumber(const std::string& path, uint64_t number);

    JobEvent m_event;
    KYJobClient* m_jobClient;
    int64_t m_jobId;
    std::string m_directory;
    [[maybe_unused]] bool m_jobManagerRun;  // kept as the caller gave it; nothing in this library reads it
    std::string m_interface;
    bool m_restore;
    int64_t m_logCount;
    int64_t m_dataCount;
    int64_t m_controlCount;
    int64_t m_configCount;
    double m_PercentCompleted;
    uint64_t m_cumulative;

    // Set by every tracker made, and two may be made at once.
    static std::atomic<bool> sapJobProgressDebug;
};
