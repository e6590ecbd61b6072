#include "util/standin/HeldFileLock.h"

#include <cerrno>
#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

HeldFileLock::HeldFileLock(int folderFd, const std::string& name, mode_t mode)
    : m_fd(::openat(folderFd, name.c_str(), O_RDONLY | O_CREAT | O_NOFOLLOW | O_CLOEXEC, mode))
{
    if (m_fd < 0)
        return;
    struct stat st;
    const bool usable = ::fstat(m_fd, &st) == 0 && S_ISREG(st.st_mode) &&
                        (st.st_uid != ::geteuid() || (st.st_mode & 07777) == mode || ::fchmod(m_fd, mode) == 0);
    int rc = usable ? 0 : -1;
    while (usable && (rc = ::flock(m_fd, LOCK_EX)) != 0 && errno == EINTR) {
    }
    if (rc != 0) {
        ::close(m_fd);
        m_fd = -1;
    }
}

HeldFileLock::~HeldFileLock()
{
    if (m_fd < 0)
        return;
    while (::flock(m_fd, LOCK_UN) != 0 && errno == EINTR) {
    }
    ::close(m_fd);
}
