/*
 * Runs a test body in a forked process under a time limit, collecting what it writes, how it
 * ended, and which simulated faults armed in the parent it fired. The constructor opens two
 * close-on-exec pipes, one for output and one for fired fault ids, then forks, and the child runs
 * RunBody and exits with its code. The parent reads output through ReadSome and WaitFor, and Wait
 * drains the pipe, reaps or kills the child at the deadline, then passes the fired ids to the
 * parent's simulation. RunInChildren starts every child before waiting on any, so they run at the
 * same time.
 */
#include "tests/support/ChildProcess.h"

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <sys/syscall.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <memory>
#include <sstream>

#include "sim/Simulation.h"

namespace {

// A pidfd becomes readable when the process exits, which lets Wait sleep on the exit itself; -1
// sends Wait straight to its deadline handling.
int OpenPidFd(pid_t pid)
{
#ifdef SYS_pidfd_open
    return static_cast<int>(::syscall(SYS_pidfd_open, pid, 0));
#else
    (void)pid;
    return -1;
#endif
}

// A deadline already past gives 0 rather than a negative count, which poll would take as waiting
// forever; 30 ms ago yields 0.
int MillisUntil(std::chrono::steady_clock::time_point until)
{
    const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(until - std::chrono::steady_clock::now());
    return left.count() < 0 ? 0 : static_cast<int>(left.count());
}

}  // namespace

// Loops over partial writes and retries on EINTR, but gives up quietly on an error or a zero-byte
// write.
void ChildChannel::Say(const std::string& text)
{
    size_t done = 0;
    while (done < text.size()) {
        const ssize_t n = ::write(m_fd, text.data() + done, text.size() - done);
        if (n < 0 && errno == EINTR)
            continue;
        if (n <= 0)
            return;
        done += static_cast<size_t>(n);
    }
}

// In the child: runs the body, then settles the simulated faults with the
// parent (see the header).
int ChildProcess::RunBody(const Body& body, int outFd, int faultFd)
{
    // The ids are taken before the body runs, so only faults armed in the parent are reported
    // back, not ones the body arms itself.
    sim::Simulation& sim = sim::Simulation::Get();
    const std::vector<uint64_t> inherited = sim.ArmedFaultIds();
    ChildChannel channel(outFd);
    int code = 0;
    try {
        // An exception is turned into c_exceptionExit so it cannot unwind out of the forked copy
        // of the test.
        code = body(channel);
    } catch (...) {
        code = c_exceptionExit;
    }
    std::ostringstream fired;
    // Written as space-separated decimal ids, the format TakeFiredFaults parses.
    for (const uint64_t id : sim.FiredFaultIds())
        if (std::find(inherited.begin(), inherited.end(), id) != inherited.end())
            fired << id << ' ';
    ChildChannel(faultFd).Say(fired.str());
    // Each inherited fault that never fired is named on the output and replaces the exit code with
    // c_unfiredFaultExit.
    for (const auto& fault : sim.UnfiredFaults(inherited)) {
        channel.Say("armed fault never fired: " + fault + "\n");
        code = c_unfiredFaultExit;
    }
    return code;
}

ChildProcess::ChildProcess(Body body, std::chrono::milliseconds limit)
{
    int fds[2];
    int faultFds[2];
    if (::pipe2(fds, O_CLOEXEC) != 0)
        return;
    if (::pipe2(faultFds, O_CLOEXEC) != 0) {
        ::close(fds[0]);
        ::close(fds[1]);
        return;
    }
    // The deadline is fixed before the fork and bounds WaitFor, Wait and their reads alike.
    m_deadline = std::chrono::steady_clock::now() + limit;
    const pid_t pid = ::fork();
    if (pid < 0) {
        for (const int fd : {fds[0], fds[1], faultFds[0], faultFds[1]})
            ::close(fd);
        return;
    }
    // The alarm counts whole seconds, limit/1000 + 2, so a 1500 ms limit gives 3 s. _exit leaves
    // without running the copied parent's static destructors.
    if (pid == 0) {
        ::close(fds[0]);
        ::close(faultFds[0]);
        // A backstop should the parent be gone before it can kill us.
        ::alarm(static_cast<unsigned>(limit.count() / 1000 + 2));
        ::_exit(RunBody(body, fds[1], faultFds[1]));
    }
    ::close(fds[1]);
    ::close(faultFds[1]);
    // The parent has closed its write ends, so its reads see end-of-file once the child's copies
    // close.
    m_pid = pid;
    m_readFd = fds[0];
    m_faultFd = faultFds[0];
    m_pidFd = OpenPidFd(pid);
}

// After the child ended: the faults it fired that it had from us.
void ChildProcess::TakeFiredFaults()
{
    // -1 means the ids were already taken or the pipe never opened, so a second call does nothing.
    if (m_faultFd < 0)
        return;
    // The child wrote before it ended; a grandchild may still hold the pipe open.
    ::fcntl(m_faultFd, F_SETFL, O_NONBLOCK);
    std::string text;
    char buffer[512];
    ssize_t n;
    // Reads until end-of-file or an error and retries on EINTR; with O_NONBLOCK an empty pipe
    // still held by a grandchild stops with EAGAIN instead of blocking.
    while ((n = ::read(m_faultFd, buffer, sizeof buffer)) > 0 || (n < 0 && errno == EINTR))
        if (n > 0)
            text.append(buffer, static_cast<size_t>(n));
    ::close(m_faultFd);
    m_faultFd = -1;
    std::istringstream in(text);
    std::vector<uint64_t> ids;
    // Parsing stops at the first token that is not a number.
    for (uint64_t id; in >> id;)
        ids.push_back(id);
    sim::Simulation::Get().MarkFaultsFired(ids);
}

ChildProcess::~ChildProcess()
{
    // A child never waited for is killed and reaped here so it does not outlive the test as a
    // zombie.
    if (m_pid > 0 && !m_reaped) {
        ::kill(m_pid, SIGKILL);
        ::waitpid(m_pid, nullptr, 0);
    }
    if (m_readFd >= 0)
        ::close(m_readFd);
    if (m_faultFd >= 0)
        ::close(m_faultFd);
    if (m_pidFd >= 0)
        ::close(m_pidFd);
}

// Reads what is there, waiting at most until `until`; false when nothing more
// can come (end of the pipe, or the time passed).
bool ChildProcess::ReadSome(std::chrono::steady_clock::time_point until)
{
    if (m_eof || m_readFd < 0)
        return false;
    pollfd pfd{m_readFd, POLLIN, 0};
    // An interrupted poll returns true so the caller tries again; a ready count of 0 means the
    // time ran out.
    const int ready = ::poll(&pfd, 1, MillisUntil(until));
    if (ready < 0)
        return errno == EINTR;
    if (ready == 0)
        return false;
    char buffer[4096];
    const ssize_t n = ::read(m_readFd, buffer, sizeof(buffer));
    if (n < 0)
        return errno == EINTR || errno == EAGAIN;
    // End-of-file is remembered, so later calls return false at once without polling.
    if (n == 0) {
        m_eof = true;
        return false;
    }
    m_result.output.append(buffer, static_cast<size_t>(n));
    return true;
}

bool ChildProcess::WaitFor(const std::string& text, std::chrono::milliseconds wait)
{
    // The wait is capped both by `wait` and by the child's overall deadline; output seen before
    // the call already counts.
    const auto until = std::min(m_deadline, std::chrono::steady_clock::now() + wait);
    while (m_result.output.find(text) == std::string::npos) {
        if (!ReadSome(until))
            return m_result.output.find(text) != std::string::npos;
    }
    return true;
}

void ChildProcess::Kill(int signal)
{
    // Once reaped the pid may belong to another process, so no signal is sent.
    if (m_pid > 0 && !m_reaped)
        ::kill(m_pid, signal);
}

ChildResult ChildProcess::Wait()
{
    // Repeated calls return the stored result.
    if (m_pid <= 0 || m_reaped)
        return m_result;
    // Drain the pipe until the child closes it or its time is up.
    while (ReadSome(m_deadline)) {
    }
    int status = 0;
    // WNOHANG gives 0 while the child is still running.
    pid_t done = ::waitpid(m_pid, &status, WNOHANG);
    if (done == 0 && m_pidFd >= 0) {
        // The pipe is closed (or handed to a grandchild); wait for the exit itself.
        pollfd pfd{m_pidFd, POLLIN, 0};
        while (::poll(&pfd, 1, MillisUntil(m_deadline)) < 0 && errno == EINTR) {
        }
        done = ::waitpid(m_pid, &status, WNOHANG);
    }
    // Still running at the deadline: it is marked timed out, killed, and reaped with a blocking
    // wait.
    if (done == 0) {
        m_result.timedOut = true;
        ::kill(m_pid, SIGKILL);
        done = ::waitpid(m_pid, &status, 0);
    }
    m_reaped = true;
    // Once reaped, the child has finished writing its fault ids.
    TakeFiredFaults();
    // A failed waitpid leaves `exited` and `signal` unset.
    if (done == m_pid) {
        if (WIFEXITED(status)) {
            m_result.exited = true;
            m_result.exitCode = WEXITSTATUS(status);
        } else if (WIFSIGNALED(status)) {
            m_result.signal = WTERMSIG(status);
        }
    }
    // Whatever is still buffered in the pipe.
    while (ReadSome(std::chrono::steady_clock::now())) {
    }
    return m_result;
}

ChildResult RunInChild(const ChildProcess::Body& body, std::chrono::milliseconds limit)
{
    ChildProcess child(body, limit);
    return child.Wait();
}

// Results come back in the same order as `bodies`.
std::vector<ChildResult> RunInChildren(const std::vector<ChildProcess::Body>& bodies, std::chrono::milliseconds limit)
{
    std::vector<std::unique_ptr<ChildProcess>> children;
    for (const auto& body : bodies)
        children.push_back(std::make_unique<ChildProcess>(body, limit));
    std::vector<ChildResult> results;
    for (auto& child : children)
        results.push_back(child->Wait());
    return results;
}
