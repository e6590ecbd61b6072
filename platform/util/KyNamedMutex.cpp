/*
 * Every call first asks sim::Hit. A hit makes a lock call fail without touching the lock, while
 * unlock ignores the answer. After each real call, m_lockCnt is refreshed from the inner lock's
 * Count.
 */
#include "util/KyNamedMutex.h"

#include <string>

#include "sim/Simulation.h"
#include "util/standin/KyNamedMutexImpl.h"

// A null name becomes empty. The lock receives this->name's text, so name must be declared before
// lock in Impl.
KyNamedMutex::Impl::Impl(const char* name) : name(name ? name : ""), lock("mutex", this->name.c_str()) {}

KyNamedMutex::KyNamedMutex(const char* name) : m_impl(new Impl(name)), m_lockCnt(0) {}

KyNamedMutex::~KyNamedMutex() = default;

bool KyNamedMutex::lock()
{
    if (sim::Hit(sim::call::KyNamedMutex::lock, {m_impl->name}))
        return false;
    const bool taken = m_impl->lock.Lock(true, 0);
    m_lockCnt = m_impl->lock.Count();
    return taken;
}

bool KyNamedMutex::lock(uint32_t waitMs)
{
    if (sim::Hit(sim::call::KyNamedMutex::lock, {m_impl->name, std::to_string(waitMs)}))
        return false;
    const bool taken = m_impl->lock.Lock(false, waitMs);
    m_lockCnt = m_impl->lock.Count();
    return taken;
}

bool KyNamedMutex::unlock()
{
    sim::Hit(sim::call::KyNamedMutex::unlock, {m_impl->name});
    const bool released = m_impl->lock.Unlock();
    m_lockCnt = m_impl->lock.Count();
    return released;
}
