#pragma once

#include <cerrno>
#include <chrono>
#include <cstdint>
#include <string>

#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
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
// - a timed wait takes nothing of the process it runs in (no signal, handler,
//   signal mask or timer): the kernel ends a waiting flock only by a signal,
//   which belongs to the host, and not when another thread closes the file,
//   so the wait tries again about every millisecond and is back within about
//   a millisecond of its deadline. Polled, a wait is not fair on its own: a
//   taker blocked in the kernel, or a holder coming straight back, takes a
//   lock let go before the poller looks again. It is fair only behind a gate
//   that every taker passes, as KyLockFile's.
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
    // LOCK_EX within waitMs on the host's monotonic clock (0: one try), as
    // TakeBy.
    bool TakeWithin(uint32_t waitMs);
    // LOCK_EX by `deadline` (c_noDeadline: until taken; one passed: one try):
    // tried at once, then again every c_retryEvery and at the deadline itself.
    // Real time: the release comes from other threads and processes, so no
    // virtual clock shortens the wait. A signal of the host's that ends a
    // pause early only brings the next try forward. False with errno
    // EWOULDBLOCK when the lock stayed held.
    bool TakeBy(std::chrono::steady_clock::time_point deadline);
    // Gives back the lock this process holds.
    void Release();
    // Release, then close; a forked child's copy is only closed.
    void Close();

    // TakeBy's deadline for a wait that ends only when the lock is taken.
    static constexpr std::chrono::steady_clock::time_point c_noDeadline = std::chrono::steady_clock::time_point::max();
    // How long a timed wait pauses between its tries: what a waiter can be
    // late by, against how often it wakes.
    static constexpr std::chrono::milliseconds c_retryEvery{1};

private:
    int m_fd = -1;
    pid_t m_opener = 0;  // the process that opened m_fd
    bool m_held = false;
};
