#pragma once

#include <sys/types.h>

#include <functional>
#include <initializer_list>
#include <string>

// What a test learns of a lock's wait from outside it: whether the waiting
// thread sleeps in the kernel, what the wait cost that thread, and how the
// wait stands a signal of the host's. Run in a child process where a signal's
// handler is installed, so that the test process keeps its own.
namespace lockwait {

// Whether thread `tid` of this process sleeps in one of the system calls
// `calls` (their numbers, SYS_...).
bool SleepsIn(pid_t tid, std::initializer_list<long> calls);

// The system calls a named lock's wait sleeps in, and a file lock's.
std::initializer_list<long> SemaphoreWaits();
std::initializer_list<long> FlockWaits();

// What one wait cost the thread that waited: the processor's time it used,
// and how often it gave the processor up of its own accord (each sleep).
struct Cost {
    long long cpuMicros = 0;
    long voluntarySwitches = 0;
};
// Runs `wait` on this thread and measures it.
Cost Measure(const std::function<void()>& wait);

// Runs `wait` on a thread of its own and, each time it sleeps in one of
// `calls`, ends that sleep with a signal whose handler asks for no restart,
// `times` times; then `release` (null: nothing) lets the wait end, and the
// wait's answer comes back in `taken`. The answer is what went wrong: empty
// when every signal was delivered into a sleep of the wait and the handler ran
// for each.
std::string InterruptEachSleep(const std::function<bool()>& wait, std::initializer_list<long> calls, int times,
                               const std::function<void()>& release, bool& taken);

}  // namespace lockwait
