#include "util/KyNamedMutex.h"

#include <string>

#include "sim/Simulation.h"
#include "util/standin/KyNamedMutexImpl.h"

KyNamedMutex::Impl::Impl(const char* name) : name(name ? name : ""), file("mutex", this->name.c_str()) {}

KyNamedMutex::KyNamedMutex(const char* name) : m_impl(new Impl(name)), m_lockCnt(0) {}

KyNamedMutex::~KyNamedMutex() = default;

bool KyNamedMutex::lock()
{
    if (sim::Hit(sim::call::KyNamedMutex::lock, {m_impl->name}))
        return false;
    const bool taken = m_impl->file.Lock(true, 0);
    m_lockCnt = m_impl->file.Count();
    return taken;
}

bool KyNamedMutex::lock(uint32_t waitMs)
{
    if (sim::Hit(sim::call::KyNamedMutex::lock, {m_impl->name, std::to_string(waitMs)}))
        return false;
    const bool taken = m_impl->file.Lock(false, waitMs);
    m_lockCnt = m_impl->file.Count();
    return taken;
}

bool KyNamedMutex::unlock()
{
    sim::Hit(sim::call::KyNamedMutex::unlock, {m_impl->name});
    const bool released = m_impl->file.Unlock();
    m_lockCnt = m_impl->file.Count();
    return released;
}
