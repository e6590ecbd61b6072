#pragma once

#include <string>

#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <sys/types.h>
#include <unistd.h>

// An flock on a lock file, with the steps every file lock of the agent and of
// its stand-ins shares (host/LOCKS.md maps every lock kind):
// - the file is opened without following a link and without waiting (a FIFO
//   or a device at its name is refused, never waited on), and one of this
//   user gets its mode whatever the umask;
// - the lock is given back before the file is closed: it belongs to the open
//   file, which a child forked meanwhile shares until it runs a program, so a
//   close alone would leave it held for as long as that child lives;
// - a forked child's copy is its parent's: through it the child neither
//   releases the lock nor takes one, and Open opens the file anew for it.
// There is no timed take: the kernel ends an flock's wait only by a signal,
// which belongs to the host. A lock that needs a deadline is a semaphore's.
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
    // errno. A file whose contents are trusted (eThisUser) must be this
    // user's and have no other name, which would let two locks share it
    // (EPERM). False, with errno, otherwise.
    bool Open(int folderFd, const std::string& name, mode_t mode, int access, Owner owner);
    // Takes over a descriptor the caller opened by rules of its own.
    void Adopt(int fd);
    // Open in this process: a forked child's copy is not.
    bool IsOpen() const { return m_fd >= 0 && m_opener == ::getpid(); }
    // A lock taken in this process and not given back.
    bool Held() const { return m_held && IsOpen(); }
    // The descriptor while open in this process, else -1.
    int Fd() const { return IsOpen() ? m_fd : -1; }
    // flock(how): LOCK_EX or LOCK_SH, with LOCK_NB or not. A wait that a
    // signal of the host's interrupts waits again, so it ends only with the
    // lock (or, with LOCK_NB, at once).
    bool Take(int how);
    // Gives back the lock this process holds.
    void Release();
    // Release, then close; a forked child's copy is only closed.
    void Close();

private:
    int m_fd = -1;
    pid_t m_opener = 0;  // the process that opened m_fd
    bool m_held = false;
};
