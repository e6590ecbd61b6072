/*
 * Looks at a lock's wait from outside the lock. SleepsIn reads from /proc which system call a
 * thread is blocked in. Measure takes the calling thread's CPU time and voluntary context switches
 * before and after a wait. InterruptEachSleep runs the wait on a thread of its own and signals it
 * with SIGUSR2 each time /proc shows it asleep in one of the given calls. It then releases the
 * wait and puts the previous handler back.
 */
#include "tests/support/LockWaitProbe.h"

#include <pthread.h>
#include <signal.h>
#include <sys/resource.h>
#include <sys/syscall.h>
#include <time.h>
#include <unistd.h>

#include <atomic>
#include <fstream>
#include <thread>
#include <vector>

#include "tests/support/WaitUntil.h"

namespace lockwait {

namespace {

// The handler increments it and the probing thread polls it, so it is atomic; InterruptEachSleep
// sets it to 0 before each probe.
std::atomic<int> g_interruptions{0};
void CountInterruption(int) { ++g_interruptions; }

long long ThreadCpuMicros()
{
    struct timespec now {};
    clock_gettime(CLOCK_THREAD_CPUTIME_ID, &now);
    // Seconds and nanoseconds become microseconds: 1 s and 2,500,000 ns give 1,002,500.
    return static_cast<long long>(now.tv_sec) * 1000000 + now.tv_nsec / 1000;
}

long ThreadVoluntarySwitches()
{
    struct rusage usage {};
    getrusage(RUSAGE_THREAD, &usage);
    return usage.ru_nvcsw;
}

// Long enough for a thread that is runnable to get to its system call on a
// loaded machine.
const std::chrono::seconds c_sleepLookLimit{10};

}  // namespace

bool SleepsIn(pid_t tid, std::initializer_list<long> calls)
{
    long number = -1;
    // The first number in the file is taken as the call the thread is in; the answer is true only
    // when it equals one of calls.
    std::ifstream("/proc/self/task/" + std::to_string(tid) + "/syscall") >> number;
    for (long call : calls)
        if (number == call)
            return true;
    return false;
}

std::initializer_list<long> SemaphoreWaits()
{
#ifdef SYS_semop
    static const std::initializer_list<long> calls = {SYS_semtimedop, SYS_semop};
#else
    static const std::initializer_list<long> calls = {SYS_semtimedop};
#endif
    return calls;
}

std::initializer_list<long> FlockWaits()
{
    static const std::initializer_list<long> calls = {SYS_flock};
    return calls;
}

Cost Measure(const std::function<void()>& wait)
{
    const long long cpuBefore = ThreadCpuMicros();
    const long switchesBefore = ThreadVoluntarySwitches();
    wait();
    Cost cost;
    cost.cpuMicros = ThreadCpuMicros() - cpuBefore;
    cost.voluntarySwitches = ThreadVoluntarySwitches() - switchesBefore;
    return cost;
}

std::string InterruptEachSleep(const std::function<bool()>& wait, std::initializer_list<long> calls, int times,
                               const std::function<void()>& release, bool& taken)
{
    struct sigaction interrupting {};
    interrupting.sa_handler = CountInterruption;
    interrupting.sa_flags = 0;  // no SA_RESTART: the sleep ends with EINTR
    sigemptyset(&interrupting.sa_mask);
    struct sigaction before {};
    sigaction(SIGUSR2, &interrupting, &before);
    g_interruptions = 0;
    std::atomic<pid_t> waiterId{0};
    std::atomic<bool> done{false};
    pthread_t waiterThread{};
    std::thread waiting([&] {
        waiterThread = pthread_self();
        waiterId = static_cast<pid_t>(::syscall(SYS_gettid));
        taken = wait();
        done = true;
    });
    std::string problem;
    for (int i = 0; i < times && problem.empty(); ++i) {
        // done is tested again after the poll because a finished wait also ends the poll with
        // true. Each round waits for a fresh sleep, signals it, then waits until the handler count
        // passes the round number, which is 1 after round 0.
        if (!PollUntil([&] { return done || (waiterId != 0 && SleepsIn(waiterId, calls)); }, c_sleepLookLimit) ||
            done) {
            problem = "the wait ended or never slept after " + std::to_string(i) + " signals; ";
            break;
        }
        pthread_kill(waiterThread, SIGUSR2);
        if (!PollUntil([&] { return g_interruptions > i; }, c_sleepLookLimit))
            problem = "the handler did not run; ";
    }
    // Back asleep after the last one: the wait went on.
    if (problem.empty() && !PollUntil([&] { return done || SleepsIn(waiterId, calls); }, c_sleepLookLimit))
        problem = "the wait did not sleep again; ";
    if (release)
        release();
    waiting.join();
    // The previous handler is restored only after the join, so the counting handler stays in place
    // for as long as the waiter runs.
    sigaction(SIGUSR2, &before, nullptr);
    return problem;
}

}  // namespace lockwait
