#pragma once

#include <string>

// Where the named locks keep their files: one file a name, in an owner-only
// lock directory ($ORA_LOCK_DIR, default <tmp>/oralocks-<uid>). The locks
// themselves are KySemaphoreLock's; host/LOCKS.md maps every lock kind.
// Internal to the utility library.
struct KyLockPath {
    // The lock directory when ORA_LOCK_DIR is not set: one no other user can
    // make first (StandinSettings::PrivateDefault, "oralocks").
    static std::string DefaultDirectory();
    // The file's name for `name` in the name space `kind` ("mutex",
    // "semaphore"): the same name in two kinds is two locks.
    static std::string FileNameFor(const std::string& kind, const std::string& name);
    // The file of `name` in the lock directory; empty when the directory is
    // not an owner-only folder of this user (StandinSettings::OwnerOnlyFolder).
    static std::string PathFor(const char* kind, const char* name);
};
