#include "tools/demo/DemoJobProcess.h"

#include <pthread.h>
#include <sys/prctl.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <iostream>
#include <iterator>

namespace demoagent {

namespace {

// The signals whose default action ends a process, the real-time ones
// aside: each would end the run without its clean-up. SIGKILL cannot be held.
const int c_endingSignals[] = {
    SIGHUP,    SIGINT,  SIGQUIT, SIGILL,  SIGTRAP, SIGABRT,   SIGBUS,  SIGFPE, SIGUSR1, SIGSEGV, SIGUSR2,
    SIGPIPE,   SIGALRM, SIGTERM, SIGXCPU, SIGXFSZ, SIGVTALRM, SIGPROF, SIGIO,  SIGPWR,  SIGSYS,
#ifdef SIGSTKFLT
    SIGSTKFLT,
#endif
};
// What a shell reports for a process that signal N ended: 128 + N.
const int c_signalExitBase = 128;
// A job whose end could not be seen failed.
const int c_jobUnseen = 1;

}  // namespace

DemoJobProcess::DemoJobProcess()
{
    sigemptyset(&m_stops);
    pthread_sigmask(SIG_SETMASK, nullptr, &m_before);
    for (const int signal : StopSignals()) {
        struct sigaction action {};
        if (sigaction(signal, nullptr, &action) == 0 && !(action.sa_flags & SA_SIGINFO) &&
            action.sa_handler == SIG_DFL && !sigismember(&m_before, signal))
            sigaddset(&m_stops, signal);
    }
    pthread_sigmask(SIG_BLOCK, &m_stops, nullptr);
}

std::vector<int> DemoJobProcess::StopSignals()
{
    std::vector<int> signals(std::begin(c_endingSignals), std::end(c_endingSignals));
    // The real-time signals end a process too; those the C library keeps for
    // itself lie below SIGRTMIN.
    for (int signal = SIGRTMIN; signal <= SIGRTMAX; ++signal)
        signals.push_back(signal);
    return signals;
}

DemoJobProcess::~DemoJobProcess() { pthread_sigmask(SIG_SETMASK, &m_before, nullptr); }

bool DemoJobProcess::RunsTheJob(const std::function<void()>& cleanUp, int& exitCode)
{
    // The job must not write again what this process holds unwritten.
    std::cout.flush();
    std::cerr.flush();
    std::fflush(nullptr);
    // The job's end is waited for: a process started with SIGCHLD ignored
    // would have it reaped unseen.
    struct sigaction childEnds {};
    if (sigaction(SIGCHLD, nullptr, &childEnds) == 0 && !(childEnds.sa_flags & SA_SIGINFO) &&
        childEnds.sa_handler == SIG_IGN) {
        childEnds.sa_handler = SIG_DFL;
        sigaction(SIGCHLD, &childEnds, nullptr);
    }
    sigset_t waited = m_stops;
    sigaddset(&waited, SIGCHLD);
    pthread_sigmask(SIG_BLOCK, &waited, nullptr);
    const pid_t demo = ::getpid();
    const pid_t job = ::fork();
    if (job < 0) {
        pthread_sigmask(SIG_SETMASK, &m_before, nullptr);
        return true;
    }
    if (job == 0) {
        // The job ends with the demo, SIGKILL too, and takes signals as the
        // demo was started to.
        ::prctl(PR_SET_PDEATHSIG, SIGKILL);
        if (::getppid() != demo)
            ::_exit(c_signalExitBase + SIGKILL);
        pthread_sigmask(SIG_SETMASK, &m_before, nullptr);
        return true;
    }
    int stoppedBy = 0;
    int status = 0;
    bool seen = false;
    while (!seen) {
        int signal = 0;
        if (sigwait(&waited, &signal) != 0)
            continue;
        if (signal != SIGCHLD) {
            // Passed on: the job stops as the demo would have, and is waited for.
            if (stoppedBy == 0)
                stoppedBy = signal;
            ::kill(job, signal);
            continue;
        }
        const pid_t ended = ::waitpid(job, &status, WNOHANG);
        if (ended == job)
            seen = true;
        else if (ended < 0 && errno != EINTR)
            break;
    }
    cleanUp();
    if (stoppedBy == 0 && seen && WIFSIGNALED(status) && sigismember(&m_stops, WTERMSIG(status)))
        stoppedBy = WTERMSIG(status);
    if (stoppedBy != 0)
        EndBy(stoppedBy);
    exitCode = !seen ? c_jobUnseen : WIFSIGNALED(status) ? c_signalExitBase + WTERMSIG(status) : WEXITSTATUS(status);
    return false;
}

void DemoJobProcess::EndBy(int signal)
{
    struct sigaction byDefault {};
    byDefault.sa_handler = SIG_DFL;
    sigemptyset(&byDefault.sa_mask);
    sigaction(signal, &byDefault, nullptr);
    ::raise(signal);
    sigset_t one;
    sigemptyset(&one);
    sigaddset(&one, signal);
    // The signal held back is taken here, at its default action.
    pthread_sigmask(SIG_UNBLOCK, &one, nullptr);
    ::_exit(c_signalExitBase + signal);
}

}  // namespace demoagent
