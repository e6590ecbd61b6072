/*
 * Takes the exclusive flock at construction; any failure saves errno and closes the file, so
 * Held() reads false.
 */
#include "util/standin/HeldFileLock.h"

#include <sys/file.h>

#include <cerrno>

HeldFileLock::HeldFileLock(int folderFd, const std::string& name, mode_t mode)
{
    if (!m_file.Open(folderFd, name, mode, O_RDONLY, FlockFile::Owner::eAnyone) || !m_file.Take(LOCK_EX)) {
        m_error = errno;
        m_file.Close();
    }
}
