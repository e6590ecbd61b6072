#include "util/KyNamedSemaphore.h"

#include "sim/Simulation.h"
#include "util/standin/KySemaphoreLock.h"

KyNamedSemaphore::KyNamedSemaphore(const char* name)
    : m_name(name ? name : ""), m_lock(std::make_unique<KySemaphoreLock>(m_name.c_str()))
{}

KyNamedSemaphore::~KyNamedSemaphore() {}

bool KyNamedSemaphore::lock()
{
    if (sim::Hit(sim::call::KyNamedSemaphore::lock, {m_name}))
        return false;
    return m_lock->Lock(true, 0);
}

bool KyNamedSemaphore::lock(uint32_t waitMs)
{
    if (sim::Hit(sim::call::KyNamedSemaphore::lock, {m_name, std::to_string(waitMs)}))
        return false;
    return m_lock->Lock(false, waitMs);
}

bool KyNamedSemaphore::unlock()
{
    // Recorded once released: the next taker need not wait for the record.
    const bool released = m_lock->Unlock();
    sim::Hit(sim::call::KyNamedSemaphore::unlock, {m_name});
    return released;
}

int32_t KyNamedSemaphore::getLockCnt() const { return m_lock->Count(); }

const std::string& KyNamedSemaphore::Path() const { return m_lock->Path(); }
