#pragma once

#include <cstdint>
#include <memory>

// A host-wide mutex shared by name between processes. Levels nest within one
// object; the last unlock releases the lock. One object serves one thread; two
// objects of one name exclude each other.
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
    // The number of levels the holder has locked.
    int32_t getLockCnt() const { return m_lockCnt; }

    // The implementation's own state.
    struct Impl;

private:
    std::unique_ptr<Impl> m_impl;
    int32_t m_lockCnt;
};
