#include "common/FXNamedMutex.h"

#include <cstdint>

#include "host/SystemName.h"

FXNamedMutex::FXNamedMutex(const std::string& name) : m_named(SystemName::IsWhole(name)), m_mutex(name.c_str()) {}

// The platform mutex ends a hold it still has when it is destroyed.
FXNamedMutex::~FXNamedMutex() {}

bool FXNamedMutex::TryLock()
{
    if (!m_named || !m_mutex.lock(1))
        return false;
    SetLockOwner();
    return true;
}

bool FXNamedMutex::TryLock(CTimeInterval wait)
{
    const int64_t ms = wait.AsMilliseconds();
    const uint32_t waitMs = ms <= 0 ? 0 : (ms > UINT32_MAX ? UINT32_MAX : static_cast<uint32_t>(ms));
    if (!m_named || !m_mutex.lock(waitMs))
        return false;
    SetLockOwner();
    return true;
}

void FXNamedMutex::Lock()
{
    // The owner is recorded only for a hold that was really taken.
    if (m_named && m_mutex.lock())
        SetLockOwner();
}

void FXNamedMutex::Unlock()
{
    if (m_mutex.getLockCnt() == 1)
        ClearLockOwner();
    m_mutex.unlock();
}
