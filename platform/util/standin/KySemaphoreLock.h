#pragma once

#include <cstdint>
#include <string>

#include <sys/types.h>
#include <unistd.h>

#include "host/FlockFile.h"

// The lock under KyNamedMutex and KyNamedSemaphore: a one-count kernel
// semaphore taken with undo. Why a semaphore, and how it compares with the
// other lock kinds: host/LOCKS.md. Internal to the utility library.
//
// The kernel object is private; its id is published in an owner-only file in
// the lock directory (KyLockPath), and checked against the object (owner,
// creator, mode, creation time) before use, so a stale or forged id is never
// waited on. The file's own lock is taken only to make or remove the object,
// around a few calls that never wait, and a releaser never waits for it. The
// object lives while it is in use: a release that finds nobody waiting
// removes it and clears the file; a taker that holds a removed id starts over
// from the file.
class KySemaphoreLock {
public:
    // `kind` is the name space ("mutex", "semaphore"): the same name in two
    // kinds is two locks.
    KySemaphoreLock(const char* kind, const char* name);
    ~KySemaphoreLock();
    KySemaphoreLock(const KySemaphoreLock&) = delete;
    KySemaphoreLock& operator=(const KySemaphoreLock&) = delete;

    // forever: wait without a limit; else wait at most waitMs (0: one try).
    // Levels nest: a holder's next Lock only counts.
    bool Lock(bool forever, uint32_t waitMs);
    // Releases one level; false when nothing was held.
    bool Unlock();
    // The levels held by this process (none of a parent's in a forked child).
    int32_t Count() const { return Holds() ? m_count : 0; }
    const std::string& Path() const { return m_path; }
    // The kernel object's id while held, else -1.
    int HeldId() const { return Holds() ? m_id : -1; }

private:
    bool Holds() const { return m_count > 0 && m_holder == ::getpid(); }
    // Opens the file anew in a forked child: the inherited descriptor shares
    // the parent's open file, so their locks on it would be one.
    bool Open();
    // The id of the object published in the file, made and published when
    // there is none that passes the checks; -1 on failure.
    int Attach();
    int Published();
    void Release();

    std::string m_path;
    FlockFile m_file;
    int m_id;        // the object held, while m_count > 0
    pid_t m_holder;  // a forked child's copy holds nothing
    int32_t m_count;
};
