#pragma once

#include <cerrno>
#include <chrono>
#include <cstdint>
#include <string>
#include <thread>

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
//   releases the lock nor takes one, and Open opens the file anew for it.
// Header-only, so that the stand-ins, which do not link the core, share it.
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
    // LOCK_EX, tried again until waitMs have passed (0: one try).
    bool TakeWithin(uint32_t waitMs);
    // Gives back the lock this process holds.
    void Release();
    // Release, then close; a forked child's copy is only closed.
    void Close();

private:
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

inline bool FlockFile::TakeWithin(uint32_t waitMs)
{
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(waitMs);
    for (;;) {
        if (Take(LOCK_EX | LOCK_NB))
            return true;
        if (!IsOpen() || errno != EWOULDBLOCK || std::chrono::steady_clock::now() >= deadline)
            return false;
        // flock has no timed wait and nothing tells when another process lets
        // go: a try every millisecond until the deadline is the only way.
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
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
