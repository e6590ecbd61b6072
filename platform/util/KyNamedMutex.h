#pragma once

#include <cstdint>
#include <string>

// A host-wide mutex shared by name between processes: an flock on a file in an
// owner-only lock directory ($ORA_LOCK_DIR, default <tmp>/oralocks-<uid>). The
// kernel releases it when the holder dies. Levels nest within one object; the
// last unlock releases the lock, and destroying a held mutex releases it too.
// One object is meant for one thread.
class KyNamedMutex {
public:
    explicit KyNamedMutex(const char* name);
    ~KyNamedMutex();
    KyNamedMutex(const KyNamedMutex&) = delete;
    KyNamedMutex& operator=(const KyNamedMutex&) = delete;

    // Waits without a time limit. True once taken.
    bool lock();
    // Waits at most waitMs milliseconds (0: one attempt). True once taken.
    bool lock(uint32_t waitMs);
    // Releases one level; false when nothing was held.
    bool unlock();
    int32_t getLockCnt() const { return m_lockCnt; }

    // The lock file that the name maps to (empty when the directory is unusable).
    const std::string& Path() const { return m_path; }
    // The lock directory in use: $ORA_LOCK_DIR or the default, created owner-only.
    static std::string LockDirectory();
    // The file name a lock name maps to: safe characters kept, others hex-escaped.
    static std::string FileNameFor(const std::string& kind, const std::string& name);

private:
    bool Acquire(bool wait, uint32_t waitMs);

    std::string m_name;
    std::string m_path;
    int m_fd;
    int32_t m_lockCnt;
};
