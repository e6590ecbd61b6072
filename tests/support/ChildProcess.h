#pragma once

#include <sys/types.h>

#include <chrono>
#include <functional>
#include <string>
#include <vector>

// The one way a test runs code in another process: the body runs in a forked
// child under a time limit; the child is killed and reaped on every path, and
// what it said comes back with its exit status.
//
// Simulated faults keep their rule across the fork: a fault the parent armed
// that fires in the child counts as fired in the parent, and a fault the child
// arms itself and leaves unfired ends the child with c_unfiredFaultExit.
class ChildChannel {
public:
    explicit ChildChannel(int fd) : m_fd(fd) {}
    // Hands text to the parent at once (a parent may be waiting for it).
    void Say(const std::string& text);
    // Where the text goes: what a body that runs a program gives it as its
    // output, so that the parent reads what the program writes.
    int Fd() const { return m_fd; }

private:
    int m_fd;
};

struct ChildResult {
    bool exited = false;  // ended by _exit/return, with exitCode
    int exitCode = -1;
    int signal = 0;         // the signal that ended it, when !exited
    bool timedOut = false;  // outlived its limit and was killed
    std::string output;     // everything the body said
    bool Succeeded() const { return exited && exitCode == 0 && !timedOut; }
};

class ChildProcess {
public:
    using Body = std::function<int(ChildChannel&)>;
    static constexpr std::chrono::milliseconds c_defaultLimit{30000};
    static constexpr int c_unfiredFaultExit = 124;
    static constexpr int c_exceptionExit = 125;

    // Forks and runs `body` in the child; its answer is the exit code.
    explicit ChildProcess(Body body, std::chrono::milliseconds limit = c_defaultLimit);
    // Kills and reaps a child that was not waited for.
    ~ChildProcess();
    ChildProcess(const ChildProcess&) = delete;
    ChildProcess& operator=(const ChildProcess&) = delete;

    pid_t Pid() const { return m_pid; }
    bool Started() const { return m_pid > 0; }

    // Reads what the child says until `text` has appeared (true) or the
    // child ended or the wait passed (false).
    bool WaitFor(const std::string& text, std::chrono::milliseconds wait = c_defaultLimit);
    // Sends a signal (the child is still reaped by Wait or the destructor).
    void Kill(int signal);
    // Waits until the child ends or its limit passes, then kills and reaps it.
    ChildResult Wait();

private:
    bool ReadSome(std::chrono::steady_clock::time_point until);
    static int RunBody(const Body& body, int outFd, int faultFd);
    void TakeFiredFaults();

    pid_t m_pid = -1;
    int m_readFd = -1;
    int m_faultFd = -1;
    int m_pidFd = -1;
    bool m_eof = false;
    bool m_reaped = false;
    std::chrono::steady_clock::time_point m_deadline;
    ChildResult m_result;
};

// The AddressSanitizer runtime this project builds with takes no lock of its
// allocator at fork: a child forked while another thread was inside that
// allocator waits for ever at its own first allocation. A test that forks
// beside threads that allocate without pause skips under it; the other builds
// run it.
#if defined(__SANITIZE_ADDRESS__)
#define ORA_FORK_BESIDE_ALLOCATING_THREADS_CAN_HANG 1
#elif defined(__has_feature)
#if __has_feature(address_sanitizer)
#define ORA_FORK_BESIDE_ALLOCATING_THREADS_CAN_HANG 1
#endif
#endif
#ifndef ORA_FORK_BESIDE_ALLOCATING_THREADS_CAN_HANG
#define ORA_FORK_BESIDE_ALLOCATING_THREADS_CAN_HANG 0
#endif
constexpr bool c_forkBesideAllocatingThreadsCanHang = ORA_FORK_BESIDE_ALLOCATING_THREADS_CAN_HANG != 0;
constexpr const char* c_forkBesideAllocatingThreadsSkip =
    "the sanitizer's allocator is not safe to fork beside threads that use it";

// Runs a body in a child and waits for it.
ChildResult RunInChild(const ChildProcess::Body& body, std::chrono::milliseconds limit = ChildProcess::c_defaultLimit);
// Runs several bodies at once, each in its own child, and waits for all.
std::vector<ChildResult> RunInChildren(const std::vector<ChildProcess::Body>& bodies,
                                       std::chrono::milliseconds limit = ChildProcess::c_defaultLimit);
