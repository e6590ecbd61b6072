#pragma once

#include <string>
#include <sys/types.h>

// An exclusive flock on a lock file, held for one scope and given back before
// the file is closed. The lock belongs to the open file, which a child forked
// meanwhile shares until it runs a program: a close alone would leave the
// lock held for as long as that child lives, and the child's own next lock,
// on a file it opens anew, would wait for itself.
//
// The file is opened for reading only (all an flock needs), so a lock file
// that a strict umask once left without its write bit still serves, and one
// that this user owns gets `mode` whatever the umask.
class HeldFileLock {
public:
    // The lock file `name` in the folder `folderFd` (a path for AT_FDCWD),
    // made when missing, never reached through a link.
    HeldFileLock(int folderFd, const std::string& name, mode_t mode);
    ~HeldFileLock();
    HeldFileLock(const HeldFileLock&) = delete;
    HeldFileLock& operator=(const HeldFileLock&) = delete;

    bool Held() const { return m_fd >= 0; }

private:
    int m_fd;
};
