#include "host/FlockFile.h"

#include <cerrno>
#include <ctime>
#include <thread>

#include <pthread.h>
#include <signal.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <sys/syscall.h>

bool FlockFile::Open(int folderFd, const std::string& name, mode_t mode, int access, Owner owner)
{
    Close();
    // Not waited on: a FIFO's open waits for its other end, and a device's
    // may wait for its line or take the process's terminal. Judged below on
    // what was opened; a socket does not open at all.
    const int fd =
        ::openat(folderFd, name.c_str(), access | O_CREAT | O_NOFOLLOW | O_NONBLOCK | O_NOCTTY | O_CLOEXEC, mode);
    if (fd < 0)
        return false;
    struct stat st {};
    int error = 0;
    const int flags = ::fcntl(fd, F_GETFL);
    if (::fstat(fd, &st) != 0)
        error = errno;
    else if (!S_ISREG(st.st_mode))
        error = EINVAL;
    else if (flags < 0 || ::fcntl(fd, F_SETFL, flags & ~O_NONBLOCK) != 0)
        error = errno;
    else if (st.st_uid != ::geteuid() && owner == Owner::eThisUser)
        error = EPERM;
    else if (st.st_uid == ::geteuid() && (st.st_mode & 07777) != mode && ::fchmod(fd, mode) != 0)
        error = errno;
    if (error != 0) {
        ::close(fd);
        errno = error;
        return false;
    }
    Adopt(fd);
    return true;
}

void FlockFile::Adopt(int fd)
{
    Close();
    m_fd = fd;
    m_opener = ::getpid();
}

bool FlockFile::Take(int how)
{
    if (!IsOpen())
        return false;
    while (::flock(m_fd, how) != 0) {
        if (errno != EINTR)
            return false;
    }
    m_held = true;
    return true;
}

int FlockFile::DeadlineSignal()
{
    // Constant-initialised, so no guard of a first call that a forked child
    // could inherit half taken; two first calls take the same signal.
    static std::atomic<int> taken{0};
    struct sigaction action {};
    const int known = taken.load();
    if (known > 0 && ::sigaction(known, nullptr, &action) == 0 && IsOurs(action))
        return known;
    // One that has a handler, is ignored or cannot be given one (a tool such
    // as a memory checker keeps some) is not taken.
    for (int signal = SIGRTMAX; signal >= SIGRTMIN; --signal) {
        if (::sigaction(signal, nullptr, &action) != 0)
            continue;
        if (!IsOurs(action)) {
            if ((action.sa_flags & SA_SIGINFO) || action.sa_handler != SIG_DFL)
                continue;
            struct sigaction ours {};
            ours.sa_handler = &FlockFile::OnDeadline;
            sigemptyset(&ours.sa_mask);
            ours.sa_flags = 0;  // no SA_RESTART: the interrupted flock must return
            if (::sigaction(signal, &ours, nullptr) != 0)
                continue;
        }
        taken.store(signal);
        return signal;
    }
    return 0;
}

bool FlockFile::TakeWithin(uint32_t waitMs)
{
    return TakeBy(std::chrono::steady_clock::now() + std::chrono::milliseconds(waitMs));
}

bool FlockFile::TakeBy(std::chrono::steady_clock::time_point deadline)
{
    if (Take(LOCK_EX | LOCK_NB))
        return true;
    if (!IsOpen() || errno != EWOULDBLOCK || std::chrono::steady_clock::now() >= deadline)
        return false;
    const int signal = DeadlineSignal();
    bool waited = false;
    if (signal > 0) {
        const bool taken = BlockUntil(deadline, signal, waited);
        if (waited)
            return taken;
    }
    return TryUntil(deadline);
}

bool FlockFile::TryUntil(std::chrono::steady_clock::time_point deadline)
{
    for (;;) {
        if (Take(LOCK_EX | LOCK_NB))
            return true;
        if (!IsOpen() || errno != EWOULDBLOCK || std::chrono::steady_clock::now() >= deadline)
            return false;
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
}

bool FlockFile::BlockUntil(std::chrono::steady_clock::time_point deadline, int signal, bool& waited)
{
    waited = false;
    // To the kernel's id of this thread, so that no other thread sees it.
    struct sigevent event {};
    event.sigev_notify = SIGEV_THREAD_ID;
    event.sigev_signo = signal;
    event._sigev_un._tid = static_cast<pid_t>(::syscall(SYS_gettid));
    timer_t timer;
    if (::timer_create(CLOCK_MONOTONIC, &event, &timer) != 0)
        return false;
    // At the deadline, then every millisecond: a signal that comes before the
    // flock has begun ends nothing, the next one does.
    const auto left = std::chrono::duration_cast<std::chrono::nanoseconds>(deadline - std::chrono::steady_clock::now());
    const long long leftNs = left.count() > 0 ? static_cast<long long>(left.count()) : 1;
    struct itimerspec when {};
    when.it_value.tv_sec = static_cast<time_t>(leftNs / c_nsPerSecond);
    when.it_value.tv_nsec = static_cast<long>(leftNs % c_nsPerSecond);
    when.it_interval.tv_nsec = c_nsPerRetry;
    sigset_t only;
    sigemptyset(&only);
    sigaddset(&only, signal);
    sigset_t before;
    // The host may keep the signal blocked in this thread; the wait needs it.
    ::pthread_sigmask(SIG_UNBLOCK, &only, &before);
    int error = 0;
    if (::timer_settime(timer, 0, &when, nullptr) == 0) {
        waited = true;
        // flock itself, not Take, which would go on through the interruption.
        while (::flock(m_fd, LOCK_EX) != 0) {
            error = errno;
            // Any other EINTR is a signal of the host's whose handler did not
            // ask for a restart.
            if (error != EINTR || std::chrono::steady_clock::now() >= deadline)
                break;
            error = 0;
        }
    }
    // Nothing of the wait outlives it: the timer goes, and a signal it left
    // pending is taken here, blocked, rather than interrupt whatever this
    // thread does next; then the thread's mask is as it was.
    ::pthread_sigmask(SIG_BLOCK, &only, nullptr);
    ::timer_delete(timer);
    const struct timespec noWait {};
    while (::sigtimedwait(&only, nullptr, &noWait) == signal) {
    }
    ::pthread_sigmask(SIG_SETMASK, &before, nullptr);
    if (!waited)
        return false;
    if (error == 0) {
        m_held = true;
        return true;
    }
    // A lock let go just as the wait ended is still taken.
    if (error == EINTR && Take(LOCK_EX | LOCK_NB))
        return true;
    errno = error == EINTR ? EWOULDBLOCK : error;
    return false;
}

void FlockFile::Release()
{
    if (!m_held || !IsOpen())
        return;
    while (::flock(m_fd, LOCK_UN) != 0 && errno == EINTR) {
    }
    m_held = false;
}

void FlockFile::Close()
{
    if (m_fd < 0)
        return;
    Release();
    ::close(m_fd);
    m_fd = -1;
    m_held = false;
}
