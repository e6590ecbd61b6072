/*
 * Wraps a KySemaphoreLock in the "semaphore" name space and reports each call to the simulation
 * layer by name. When sim::Hit answers true, a lock fails without touching the semaphore. An
 * unlock is reported only after the release.
 */
#include "util/KyNamedSemaphore.h"

#include <string>

#include "sim/Simulation.h"
#include "util/standin/KySemaphoreLock.h"

struct KyNamedSemaphore::Impl {
    // name is declared before lock, so it is built first and its c_str() is valid when lock is
    // made; a null name becomes empty.
    explicit Impl(const char* name) : name(name ? name : ""), lock("semaphore", this->name.c_str()) {}
    std::string name;
    KySemaphoreLock lock;
};

KyNamedSemaphore::KyNamedSemaphore(const char* name) : m_impl(new Impl(name)) {}

KyNamedSemaphore::~KyNamedSemaphore() = default;

bool KyNamedSemaphore::lock()
{
    if (sim::Hit(sim::call::KyNamedSemaphore::lock, {m_impl->name}))
        return false;
    return m_impl->lock.Lock(true, 0);
}

bool KyNamedSemaphore::lock(uint32_t waitMs)
{
    if (sim::Hit(sim::call::KyNamedSemaphore::lock, {m_impl->name, std::to_string(waitMs)}))
        return false;
    return m_impl->lock.Lock(false, waitMs);
}

bool KyNamedSemaphore::unlock()
{
    // Recorded once released: the next taker need not wait for the record.
    const bool released = m_impl->lock.Unlock();
    sim::Hit(sim::call::KyNamedSemaphore::unlock, {m_impl->name});
    return released;
}
