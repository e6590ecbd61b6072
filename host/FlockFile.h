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
// The core's locks and the stand-ins' take it from the host library, so the
// process keeps one signal for every timed wait.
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
