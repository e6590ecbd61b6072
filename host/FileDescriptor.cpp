/*
 * Owns one descriptor: a move takes the other's through Release, which leaves the other at -1, and
 * Reset closes the held descriptor first while keeping errno.
 */
#include "host/FileDescriptor.h"

#include <cerrno>

#include <unistd.h>

FileDescriptor& FileDescriptor::operator=(FileDescriptor&& other) noexcept
{
    if (this != &other)
        Reset(other.Release());
    return *this;
}

int FileDescriptor::Release()
{
    const int fd = m_fd;
    m_fd = -1;
    return fd;
}

void FileDescriptor::Reset(int fd)
{
    if (m_fd >= 0) {
        const int saved = errno;
        ::close(m_fd);
        errno = saved;
    }
    m_fd = fd;
}
