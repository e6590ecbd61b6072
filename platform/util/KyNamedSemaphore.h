#pragma once

#include <cstdint>
#include <string>

// A host-wide binary semaphore shared by name between processes, on the same
// lock files as KyNamedMutex (its own name space). Released by the kernel when
// the holder dies; destroying a held semaphore releases it.
class KyNamedSemaphore {
public:
    explicit KyNamedSemaphore(const char* name);
    ~KyNamedSemaphore();
    KyNamedSemaphore(const KyNamedSemaphore&) = delete;
    KyNamedSemaphore& operator=(const KyNamedSemaphore&) = delete;

    bool lock();
    bool lock(uint32_t waitMs);
    bool unlock();
    int32_t getLockCnt() const { return m_lockCnt; }

private:
    bool Acquire(bool wait, uint32_t waitMs);

    std::string m_path;
    int m_fd;
    int32_t m_lockCnt;
};
