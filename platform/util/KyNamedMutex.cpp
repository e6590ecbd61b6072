#include "util/KyNamedMutex.h"

#include "sim/Simulation.h"
#include "util/standin/KyLockFile.h"

KyNamedMutex::KyNamedMutex(const char* name)
    : m_name(name ? name : ""), m_file(std::make_unique<KyLockFile>("mutex", m_name.c_str()))
{}

KyNamedMutex::~KyNamedMutex() {}

bool KyNamedMutex::lock()
{
    if (sim::Hit(sim::call::KyNamedMutex::lock, {m_name}))
        return false;
    return m_file->Lock(true, 0);
}

bool KyNamedMutex::lock(uint32_t waitMs)
{
    if (sim::Hit(sim::call::KyNamedMutex::lock, {m_name, std::to_string(waitMs)}))
        return false;
    return m_file->Lock(false, waitMs);
}

bool KyNamedMutex::unlock()
{
    sim::Hit(sim::call::KyNamedMutex::unlock, {m_name});
    return m_file->Unlock();
}

int32_t KyNamedMutex::getLockCnt() const { return m_file->Count(); }

const std::string& KyNamedMutex::Path() const { return m_file->Path(); }
