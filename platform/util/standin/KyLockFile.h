#pragma once

#include <cstdint>
#include <string>
#include <sys/types.h>

#include "host/FlockFile.h"

// The file-lock machinery under KyNamedMutex and KyNamedSemaphore: an flock on
// a file in an owner-only directory, counted in nested levels. Internal to the
// utility library.
//
// A taker passes a gate first, an flock on a second file beside the lock's,
// and holds it only until it has the lock. So at a release the one taker
// waiting for the lock is the gate's holder, and a holder that comes back for
// the lock at once waits at the gate behind it instead of taking the lock
// back: a lock let go is taken by a waiter, whoever holds it in a loop. Every
// wait, timed or not, is polled, which is what keeps the gate fair (Lock says
// why) and takes nothing of the host's signals.
class KyLockFile {
public:
    KyLockFile(const char* kind, const char* name);
    ~KyLockFile();
    KyLockFile(const KyLockFile&) = delete;
    KyLockFile& operator=(const KyLockFile&) = delete;

    // forever: wait without a limit; else wait at most waitMs (0: one try).
    bool Lock(bool forever, uint32_t waitMs);
    bool Unlock();
    // The levels held by this process (none of a parent's in a forked child).
    int32_t Count() const;
    const std::string& Path() const { return m_path; }

    // The lock directory when ORA_LOCK_DIR is not set: one no other user can
    // make first (StandinSettings::PrivateDefault, "oralocks").
    static std::string DefaultDirectory();
    static std::string FileNameFor(const std::string& kind, const std::string& name);
    // The file of `name` in the lock directory; empty when the directory is
    // not an owner-only folder of this user (StandinSettings::OwnerOnlyFolder).
    static std::string PathFor(const char* kind, const char* name);
    // The gate's file beside the lock file `path`.
    static std::string GatePathFor(const std::string& path);

private:
    // Opens the file anew in a forked child, which must not share the
    // parent's open file and its lock.
    bool Open();

    std::string m_path;
    FlockFile m_gate;
    FlockFile m_file;
    int32_t m_count;
};
