#pragma once

#include <cstdint>
#include <functional>
#include <string>

class EvEvent;
class KYJobClient;

// The SAP BR*Tools phase reports of an agent: which runs report, which phase
// a run is in and what the process's phase-progress tracker is handed. Both
// agent classes drive the one tracker through it; each supplies its own
// sources for the job's values.
class SapPhaseReport {
public:
    // What the agent knows of its job.
    struct Job {
        unsigned long appType = 0;
        int runStatus = 0;
        bool dataPhase = false;
        bool logsPhase = false;
        long long jobId = 0;
    };

    // `tag` names the agent's operation in the log lines on `event`.
    SapPhaseReport(const Job& job, EvEvent& event, const char* tag);

    // Lines in the file (a last line without line end counts); 0 when it
    // cannot be opened, or is not a regular file that `path` plainly names
    // (NamedPath).
    static long long CountLines(const char* path);
    // The job's progress directory under the focus client's job-results
    // directory, created (a failure is only logged) and handed back.
    // `closingSeparator` ends it with "/". Empty when the path does not fit
    // the agents' 1024-byte text: nothing is created then.
    static std::string MakeResultsDir(long fendralId, long long jobId, bool closingSeparator, EvEvent& event,
                                      const char* tag);

    // An agent's progress directory: made by its first call in the process
    // (a process serves one job) and handed back unchanged ever after.
    class ResultsDir {
    public:
        const std::string& Get(long fendralId, long long jobId, bool closingSeparator, EvEvent& event, const char* tag);
        // Has every agent's directory made again by its next call: for a
        // process that starts over, such as a test.
        static void ForgetAll();

    private:
        std::string m_dir;
        bool m_done = false;
        unsigned long m_made = 0;  // the process's round in which m_dir was made
    };

    // Whether the run reports phases: a SAP-for-Oracle job, restores of a
    // job-manager run and backups of a command-id run. Logs why not.
    bool Serves(bool restore) const;
    // The agents' phase operations, once the caller has made the directory:
    // where the run reports phases, the phase's start with the lines of the
    // file that `countLines` counts, one more file done, and its end.
    void Start(const std::string& dir, bool restore, KYJobClient* client,
               const std::function<long long()>& countLines) const;
    void Update(const std::string& dir, bool restore, KYJobClient* client) const;
    void Complete(const std::string& dir, bool restore, KYJobClient* client) const;

private:
    struct Counts {
        int64_t data = 0;
        int64_t control = 0;
        int64_t config = 0;
        int64_t log = 0;
    };
    // Serves, and the directory is known; logs why not.
    bool Reports(const std::string& dir, bool restore) const;
    // The phase's name with the counts of a file done in it; logs which.
    const char* Phase(Counts& counts) const;
    class SapJobProgress* Tracker(const std::string& dir, bool restore, KYJobClient* client,
                                  const Counts& counts) const;

    Job m_job;
    EvEvent& m_event;
    const char* m_tag;
};
