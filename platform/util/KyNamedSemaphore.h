#pragma once

#include <cstdint>
#include <string>

#include "util/KyLockFile.h"

// A host-wide binary semaphore shared by name between processes, on lock files
// of its own name space beside KyNamedMutex's. Released by the kernel when the
// holder dies; destroying a held semaphore releases it.
class KyNamedSemaphore {
public:
    explicit KyNamedSemaphore(const char* name);
    ~KyNamedSemaphore();
    KyNamedSemaphore(const KyNamedSemaphore&) = delete;
    KyNamedSemaphore& operator=(const KyNamedSemaphore&) = delete;

    bool lock();
    bool lock(uint32_t waitMs);
    bool unlock();
    int32_t getLockCnt() const { return m_file.Count(); }
    const std::string& Path() const { return m_file.Path(); }

private:
    std::string m_name;
    KyLockFile m_file;
};
