#pragma once

#include <cstdint>
#include <memory>
#include <string>

class KyLockFile;  // the stand-in's lock machinery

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
    int32_t getLockCnt() const;
    const std::string& Path() const;

private:
    std::string m_name;
    std::unique_ptr<KyLockFile> m_file;
};
