#pragma once

#include <signal.h>

#include <functional>
#include <vector>

// The demo's job in a process of its own, so that what the run made goes
// however the run is stopped.
namespace demoagent {

// The signals that stop a run, every one whose default action ends a
// process (SIGTERM, SIGINT, SIGHUP, SIGQUIT, SIGUSR1, SIGALRM, the real-time
// ones ...), are held back from the demo's process from the moment one is
// made, except those the process was started ignoring or blocking, which
// stay as they were. The job then
// runs in a child process that the demo waits for: a stop signal sent to the
// demo goes on to the job, and once the job has ended the demo cleans up and
// ends by that signal, as a shell expects of a process it stops. Only SIGKILL
// leaves what the run made behind; the job then ends with the demo.
class DemoJobProcess {
public:
    DemoJobProcess();
    // Lets a stop signal held back and not taken end the process as it would
    // have (a run refused before its job starts).
    ~DemoJobProcess();
    DemoJobProcess(const DemoJobProcess&) = delete;
    // The signals that stop a run (SIGKILL, which nothing holds, aside).
    static std::vector<int> StopSignals();
    DemoJobProcess& operator=(const DemoJobProcess&) = delete;

    // Forks the job. True in the job's process, which goes on with the job
    // and ends as the demo would, and in this one when no process can be made
    // (the job runs here, as it did before). Else waits for the job, runs
    // `cleanUp` and answers false with the job's exit status in `exitCode`
    // (128 + N for a job that signal N ended); a job that a stop signal ended
    // ends this process by the same signal once `cleanUp` has run.
    bool RunsTheJob(const std::function<void()>& cleanUp, int& exitCode);

private:
    // Ends the process by `signal`, at its default action.
    [[noreturn]] static void EndBy(int signal);

    sigset_t m_before;  // the signal mask the process had
    sigset_t m_stops;   // the stop signals held back
};

}  // namespace demoagent
