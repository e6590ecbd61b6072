#pragma once

#include <cstdint>
#include <memory>

// A host-wide binary semaphore shared by name between processes, in a name
// space of its own beside KyNamedMutex's. Waiters take it in the order they
// came. Released when the holder dies; destroying a held semaphore releases it.
class KyNamedSemaphore {
public:
    explicit KyNamedSemaphore(const char* name);
    ~KyNamedSemaphore();
    KyNamedSemaphore(const KyNamedSemaphore&) = delete;
    KyNamedSemaphore& operator=(const KyNamedSemaphore&) = delete;

    bool lock();
    bool lock(uint32_t waitMs);
    bool unlock();

private:
    struct Impl;
    std::unique_ptr<Impl> m_impl;
};
