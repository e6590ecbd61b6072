#pragma once

#include <atomic>
#include <cerrno>
#include <chrono>
#include <cstdint>
#include <ctime>
#include <string>
#include <thread>

#include <fcntl.h>
#include <pthread.h>
#include <signal.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <sys/syscall.h>
#include <sys/types.h>
#include <unistd.h>

// An flock on a lock file, with the steps every file lock of the agent and of
// its stand-ins shares:
// - the file is opened without following a link and without waiting (a FIFO
//   or a device at its name is refused, never waited on), and one of this
//   user gets its mode whatever the umask;
// - the lock is given back before the file is closed: it belongs to the open
//   file, which a child forked meanwhile shares until it runs a program, so a
//   close alone would leave it held for as long as that child lives;
// - a forked child's copy is its parent's: through it the child neither
//   releases the lock nor takes one, and Open opens the file anew for it;
// - a timed wait waits in the kernel, as an untimed one does, so a lock let
//   go meanwhile is taken, and a timer signal of the waiting thread alone
//   ends the wait at its deadline.
// Header-only, so that the stand-ins, which do not link the core, share it;
// each library that waits with it takes a signal of its own.
class FlockFile {
public:
    // Whose file will do: anyone's (the lock only), or this user's alone
    // (a file whose contents are trusted).
    enum class Owner { eAnyone, eThisUser };

    FlockFile() = default;
    ~FlockFile() { Close(); }
    FlockFile(const FlockFile&) = delete;
    FlockFile& operator=(const FlockFile&) = delete;

    // Opens `name` in the folder `folderFd` (a path for AT_FDCWD), made with
    // `mode` when missing, never through a link; `access` is O_RDONLY (all an
    // flock needs, so a file a strict umask left read-only still serves) or
    // O_RDWR. Only a regular file will do: anything else at the name (a FIFO,
    // a socket, a device) is refused at once, with EINVAL or the open's own
    // errno. False, with errno, otherwise.
    bool Open(int folderFd, const std::string& name, mode_t mode, int access, Owner owner);
    // Takes over a descriptor the caller opened by rules of its own.
    void Adopt(int fd);
    // Open in this process: a forked child's copy is not.
    bool IsOpen() const { return m_fd >= 0 && m_opener == ::getpid(); }
    // A lock taken in this process and not given back.
    bool Held() const { return m_held && IsOpen(); }
    // The descriptor while open in this process, else -1.
    int Fd() const { return IsOpen() ? m_fd : -1; }
    // flock(how): LOCK_EX or LOCK_SH, with LOCK_NB or not; retried when a
    // signal interrupts it.
    bool Take(int how);
    // LOCK_EX within waitMs on the host's monotonic clock (0: one try): a
    // blocking flock, so the waiter is woken by the release as every other
    // waiter is, ended at the deadline by a timer signal of this thread
    // (DeadlineSignal). The release comes from other threads and processes in
    // real time, so no virtual clock shortens the wait. False with errno
    // EWOULDBLOCK when the lock stayed held.
    bool TakeWithin(uint32_t waitMs);
    // TakeWithin with a deadline of its own (one already passed: one try).
    bool TakeBy(std::chrono::steady_clock::time_point deadline);
    // Gives back the lock this process holds.
    void Release();
    // Release, then close; a forked child's copy is only closed.
    void Close();

    // The real-time signal that ends a timed wait: one the process left at
    // its default when it was first needed (from the highest down), given a
    // handler that does nothing and restarts nothing; 0 when none is left so.
    // One that the process's own code handles or ignores since is given up,
    // never taken back. The timer sends it to the waiting thread alone, which
    // has it unblocked only while it waits and takes any left pending before
    // it goes on, so the process's other code never meets it.
    static int DeadlineSignal();

private:
    static void OnDeadline(int) {}
    static bool IsOurs(const struct sigaction& action)
    {
        return !(action.sa_flags & SA_SIGINFO) && action.sa_handler == &FlockFile::OnDeadline;
    }
    // The wait of TakeWithin where no signal is left to end one: a try every
    // millisecond, as nothing else tells of a release.
    bool TryUntil(std::chrono::steady_clock::time_point deadline);
    // The wait of TakeWithin, ended at the deadline by the timer signal
    // `signal`; `waited` is false when no timer could be made (nothing was
    // waited for).
    bool BlockUntil(std::chrono::steady_clock::time_point deadline, int signal, bool& waited);

    static const long long c_nsPerSecond = 1000000000;
    static const long c_nsPerRetry = 1000000;  // the timer's signal again after the deadline

    int m_fd = -1;
    pid_t m_opener = 0;  // the process that opened m_fd
    bool m_held = false;
};

inline bool FlockFile::Open(int folderFd, const std::string& name, mode_t mode, int access, Owner owner)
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

inline void FlockFile::Adopt(int fd)
{
    Close();
    m_fd = fd;
    m_opener = ::getpid();
}

inline bool FlockFile::Take(int how)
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

inline int FlockFile::DeadlineSignal()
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

inline bool FlockFile::TakeWithin(uint32_t waitMs)
{
    return TakeBy(std::chrono::steady_clock::now() + std::chrono::milliseconds(waitMs));
}

inline bool FlockFile::TakeBy(std::chrono::steady_clock::time_point deadline)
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

inline bool FlockFile::TryUntil(std::chrono::steady_clock::time_point deadline)
{
    for (;;) {
        if (Take(LOCK_EX | LOCK_NB))
            return true;
        if (!IsOpen() || errno != EWOULDBLOCK || std::chrono::steady_clock::now() >= deadline)
            return false;
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
}

inline bool FlockFile::BlockUntil(std::chrono::steady_clock::time_point deadline, int signal, bool& waited)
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

inline void FlockFile::Release()
{
    if (!m_held || !IsOpen())
        return;
    while (::flock(m_fd, LOCK_UN) != 0 && errno == EINTR) {
    }
    m_held = false;
}

inline void FlockFile::Close()
{
    if (m_fd < 0)
        return;
    Release();
    ::close(m_fd);
    m_fd = -1;
    m_held = false;
}
