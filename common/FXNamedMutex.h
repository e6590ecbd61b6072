#pragma once

#include <string>

#include "util/FXLockableResource.h"
#include "util/KyNamedMutex.h"

// A mutex that processes on one host share by name. Destroying it while held
// ends the hold. A name that holds a NUL names no lock (SystemName): such a
// mutex is never taken.
class FXNamedMutex : public FXLockableResource {
public:
    explicit FXNamedMutex(const std::string& name);
    ~FXNamedMutex() override;

    bool TryLock() override;
    bool TryLock(CTimeInterval wait) override;
    void Lock() override;
    void Unlock() override;

    int32_t GetLockCount() const { return m_mutex.getLockCnt(); }

private:
    bool m_named;  // the name is whole
    KyNamedMutex m_mutex;
};
