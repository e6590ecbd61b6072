#pragma once

#include <string>

#include "util/KyNamedMutex.h"
#include "util/standin/KySemaphoreLock.h"

// The stand-in's named mutex: a kernel semaphore in the "mutex" name space,
// which the kernel gives back when its holder dies; destroying a held mutex
// releases it too.
struct KyNamedMutex::Impl {
    explicit Impl(const char* name);

    // The file the name maps to (empty when the lock directory is unusable).
    static const std::string& Path(const KyNamedMutex& mutex) { return mutex.m_impl->lock.Path(); }

    std::string name;
    KySemaphoreLock lock;
};
