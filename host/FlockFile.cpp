#include "host/FlockFile.h"

#include <cerrno>

#include <sys/file.h>
#include <sys/stat.h>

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
    else if (owner == Owner::eThisUser && (st.st_uid != ::geteuid() || st.st_nlink != 1))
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
