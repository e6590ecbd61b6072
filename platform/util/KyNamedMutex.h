#pragma once

#include <cstdint>
#include <memory>
#include <string>

class KyLockFile;  // the stand-in's lock machinery

// A host-wide mutex shared by name between processes: an flock on a file in an
// owner-only lock directory ($ORA_LOCK_DIR, default <tmp>/oralocks-<uid>). The
// kernel releases it when the holder dies. Levels nest within one object; the
// last unlock releases the lock, and destroying a held mutex releases it too.
// One object serves one thread; two objects of one name exclude each other.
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
    int32_t getLockCnt() const;

    const std::string& GetName() const { return m_name; }
    // The lock file the name maps to (empty when the lock directory is unusable).
    const std::string& Path() const;

private:
    std::string m_name;
    std::unique_ptr<KyLockFile> m_file;
};
