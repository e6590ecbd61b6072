#include "util/KyNamedSemaphore.h"

#include "sim/Simulation.h"
#include "util/standin/KyLockFile.h"

KyNamedSemaphore::KyNamedSemaphore(const char* name)
    : m_name(name ? name : ""), m_file(std::make_unique<KyLockFile>("semaphore", m_name.c_str()))
{}

KyNamedSemaphore::~KyNamedSemaphore() {}

bool KyNamedSemaphore::lock()
{
    if (sim::Hit(sim::call::KyNamedSemaphore::lock, {m_name}))
        return false;
    return m_file->Lock(true, 0);
}

bool KyNamedSemaphore::lock(uint32_t waitMs)
{
    if (sim::Hit(sim::call::KyNamedSemaphore::lock, {m_name, std::to_string(waitMs)}))
        return false;
    return m_file->Lock(false, waitMs);
}

bool KyNamedSemaphore::unlock()
{
    sim::Hit(sim::call::KyNamedSemaphore::unlock, {m_name});
    return m_file->Unlock();
}

int32_t KyNamedSemaphore::getLockCnt() const { return m_file->Count(); }

const std::string& KyNamedSemaphore::Path() const { return m_file->Path(); }
