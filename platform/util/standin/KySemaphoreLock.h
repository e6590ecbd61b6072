#pragma once

#include <cstdint>
#include <string>

#include <sys/types.h>

#include "host/FlockFile.h"

// The lock under KyNamedSemaphore: a one-count kernel semaphore taken with
// undo, so the kernel gives it back when its holder dies, and handed to one
// waiter at a time in the order they came (no herd of waiters woken per
// release). Internal to the utility library.
//
// The kernel object is private; its id is published in an owner-only file in
// the lock directory (KyLockFile's), read and written under that file's lock,
// and checked against the object (owner, creator, mode, creation time) before
// use, so a stale or forged id is never waited on. The object lives while it
// is in use: a release that finds nobody waiting removes it and clears the
// file; a taker that holds a removed id starts over from the file.
class KySemaphoreLock {
public:
    explicit KySemaphoreLock(const char* name);
    ~KySemaphoreLock();
    KySemaphoreLock(const KySemaphoreLock&) = delete;
    KySemaphoreLock& operator=(const KySemaphoreLock&) = delete;

    // forever: wait without a limit; else wait at most waitMs (0: one try).
    bool Lock(bool forever, uint32_t waitMs);
    // Releases one level; false when nothing was held.
    bool Unlock();
    int32_t Count() const { return m_count; }
    const std::string& Path() const { return m_path; }
    // The kernel object's id while held, else -1.
    int HeldId() const { return m_count > 0 ? m_id : -1; }

private:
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
