#pragma once

#include <cstdint>
#include <memory>
#include <string>

class KySemaphoreLock;  // the stand-in's lock machinery

// A host-wide binary semaphore shared by name between processes, in a name
// space of its own beside KyNamedMutex's. Waiters take it in the order they
// came. Released by the kernel when the holder dies; destroying a held
// semaphore releases it.
class KyNamedSemaphore {
public:
    explicit KyNamedSemaphore(const char* name);
    ~KyNamedSemaphore();
    KyNamedSemaphore(const KyNamedSemaphore&) = delete;
    KyNamedSemaphore& operator=(const KyNamedSemaphore&) = delete;

    bool lock();
    bool lock(uint32_t waitMs);
    bool unlock();
    int32_t getLockCnt() const;
    const std::string& Path() const;

private:
    std::string m_name;
    std::unique_ptr<KySemaphoreLock> m_lock;
};
