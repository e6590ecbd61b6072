/*
 * An abstract lock for subclasses to implement. The base only stores an owner thread id, 0 when
 * none is recorded, which is set and cleared only through explicit calls.
 */
#pragma once

#include <cstdint>

#include "util/CTimeInterval.h"

// A lock that records the thread holding it.
class FXLockableResource {
public:
    FXLockableResource() : m_owner(0) {}
    virtual ~FXLockableResource() {}

    virtual bool TryLock() = 0;
    virtual bool TryLock(CTimeInterval wait) = 0;
    virtual void Lock() = 0;
    virtual void Unlock() = 0;

    void SetLockOwner();
    void ClearLockOwner() { m_owner = 0; }
    int32_t GetLockOwner() const { return m_owner; }

protected:
    int32_t m_owner;
};
