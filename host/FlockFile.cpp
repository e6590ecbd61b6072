#include "host/FlockFile.h"

#include <algorithm>
#include <cerrno>
#include <ctime>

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

bool FlockFile::TakeWithin(uint32_t waitMs)
{
    return TakeBy(std::chrono::steady_clock::now() + std::chrono::milliseconds(waitMs));
}

bool FlockFile::TakeBy(std::chrono::steady_clock::time_point deadline)
{
    for (;;) {
        if (Take(LOCK_EX | LOCK_NB))
            return true;
        if (!IsOpen() || errno != EWOULDBLOCK)
            return false;
        const auto now = std::chrono::steady_clock::now();
        if (now >= deadline) {
            errno = EWOULDBLOCK;
            return false;
        }
        // Never past the deadline, so the last try is made at it. Ended early
        // by a signal, the pause only brings the next try forward.
        const std::chrono::nanoseconds pause =
            std::min<std::chrono::steady_clock::duration>(c_retryEvery, deadline - now);
        static_assert(c_retryEvery < std::chrono::seconds(1), "a pause is a fraction of a second");
        struct timespec relative {};
        relative.tv_nsec = static_cast<long>(pause.count());
        ::clock_nanosleep(CLOCK_MONOTONIC, 0, &relative, nullptr);
    }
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
