#pragma once

#include <string>
#include <sys/types.h>

#include "host/FlockFile.h"

// An exclusive flock on a lock file, held for one scope, with FlockFile's
// rules: given back before the file is closed (a child forked meanwhile
// would otherwise keep it), never through a link, and a forked child's copy
// neither held nor released by the child (host/LOCKS.md maps every lock
// kind).
//
// The file is opened for reading only (all an flock needs), so a lock file
// that a strict umask once left without its write bit still serves, and one
// that this user owns gets `mode` whatever the umask.
class HeldFileLock {
public:
    // The lock file `name` in the folder `folderFd` (a path for AT_FDCWD),
    // made when missing, never reached through a link.
    HeldFileLock(int folderFd, const std::string& name, mode_t mode);
    HeldFileLock(const HeldFileLock&) = delete;
    HeldFileLock& operator=(const HeldFileLock&) = delete;

    bool Held() const { return m_file.IsOpen(); }
    // Why it is not held: the errno of the open or of the lock.
    int Error() const { return m_error; }

private:
    FlockFile m_file;
    int m_error = 0;
};
