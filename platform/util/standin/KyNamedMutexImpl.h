#pragma once

#include <string>

#include "util/KyNamedMutex.h"
#include "util/standin/KyLockFile.h"

// The stand-in's named mutex: an flock on a file in an owner-only lock
// directory ($ORA_LOCK_DIR, default <tmp>/oralocks-<uid>), which the kernel
// releases when the holder dies; destroying a held mutex releases it too.
struct KyNamedMutex::Impl {
    explicit Impl(const char* name);

    // The lock file the name maps to (empty when the lock directory is unusable).
    static const std::string& Path(const KyNamedMutex& mutex) { return mutex.m_impl->file.Path(); }

    std::string name;
    KyLockFile file;
};
