#pragma once

#include <cstdint>
#include <string>

// The file-lock machinery under KyNamedMutex and KyNamedSemaphore: an flock on
// a file in an owner-only directory, counted in nested levels. Internal to the
// utility library.
class KyLockFile {
public:
    KyLockFile(const char* kind, const char* name);
    ~KyLockFile();
    KyLockFile(const KyLockFile&) = delete;
    KyLockFile& operator=(const KyLockFile&) = delete;

    // forever: wait without a limit; else retry for at most waitMs (0: one try).
    bool Lock(bool forever, uint32_t waitMs);
    bool Unlock();
    int32_t Count() const { return m_count; }
    const std::string& Path() const { return m_path; }

    // The lock directory when ORA_LOCK_DIR is not set: ${TMPDIR:-/tmp}/oralocks-<uid>.
    static std::string DefaultDirectory();
    static std::string FileNameFor(const std::string& kind, const std::string& name);
    // The file of `name` in the lock directory; empty when the directory is
    // not an owner-only folder of this user (StandinSettings::OwnerOnlyFolder).
    static std::string PathFor(const char* kind, const char* name);

private:
    bool Open();

    std::string m_path;
    int m_fd;
    int32_t m_count;
};
