#include "util/standin/KyLockFile.h"

#include <cerrno>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <thread>

#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include "util/standin/StandinSettings.h"

namespace {

const size_t c_maxNameChars = 160;
const mode_t c_fileMode = 0600;

bool SafeChar(char c)
{
    return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '_' || c == '-';
}

uint64_t Fnv1a(const std::string& text)
{
    uint64_t hash = 1469598103934665603ULL;
    for (unsigned char c : text) {
        hash ^= c;
        hash *= 1099511628211ULL;
    }
    return hash;
}

}  // namespace

std::string KyLockFile::DefaultDirectory() { return StandinSettings::PrivateDefault("oralocks"); }

std::string KyLockFile::FileNameFor(const std::string& kind, const std::string& name)
{
    // Only letters, digits, '_' and '-' stand as themselves, so no name can
    // reach outside the directory or collide with another name's escape.
    std::string encoded;
    for (char c : name) {
        if (SafeChar(c)) {
            encoded += c;
        } else {
            char hex[4];
            std::snprintf(hex, sizeof(hex), "%%%02X", static_cast<unsigned char>(c));
            encoded += hex;
        }
    }
    if (encoded.size() > c_maxNameChars) {
        char hash[24];
        std::snprintf(hash, sizeof(hash), "~%016llx", static_cast<unsigned long long>(Fnv1a(name)));
        encoded = encoded.substr(0, c_maxNameChars) + hash;
    }
    return kind + "." + encoded + ".lock";
}

std::string KyLockFile::PathFor(const char* kind, const char* name)
{
    std::string problem;
    const std::string dir = StandinSettings::OwnerOnlyFolder(StandinSettings::c_lockDir, DefaultDirectory(), problem);
    if (dir.empty()) {
        StandinSettings::Tell(problem);
        return "";
    }
    return dir + "/" + FileNameFor(kind ? kind : "lock", name ? name : "");
}

KyLockFile::KyLockFile(const char* kind, const char* name)
    : m_path(PathFor(kind, name)), m_fd(-1), m_opener(0), m_count(0)
{}

KyLockFile::~KyLockFile()
{
    if (m_fd < 0)
        return;
    // Given back before the close: a child forked meanwhile shares the open
    // file, and would keep the lock for as long as it lives.
    if (m_count > 0 && m_opener == getpid())
        UnlockFile();
    close(m_fd);
}

bool KyLockFile::Open()
{
    if (m_fd >= 0 && m_opener == getpid())
        return true;
    if (m_fd >= 0) {
        // A forked child: the inherited descriptor shares the parent's open
        // file, whose lock would count as the child's too. Closing its copy
        // leaves the parent's lock alone.
        close(m_fd);
        m_fd = -1;
    }
    if (m_path.empty())
        return false;
    // An flock needs no write access, so a file a strict umask once left
    // read-only still serves.
    const int fd = open(m_path.c_str(), O_RDONLY | O_CREAT | O_CLOEXEC | O_NOFOLLOW, c_fileMode);
    if (fd < 0)
        return false;
    struct stat st;
    if (fstat(fd, &st) != 0 || !S_ISREG(st.st_mode) ||
        ((st.st_mode & 07777) != c_fileMode && st.st_uid == geteuid() && fchmod(fd, c_fileMode) != 0)) {
        close(fd);
        return false;
    }
    m_fd = fd;
    m_opener = getpid();
    return true;
}

void KyLockFile::UnlockFile()
{
    while (flock(m_fd, LOCK_UN) != 0 && errno == EINTR) {
    }
}

bool KyLockFile::Lock(bool forever, uint32_t waitMs)
{
    // What a forked child inherited is the parent's hold, not its own.
    if (m_count > 0 && m_opener != getpid())
        m_count = 0;
    if (m_count > 0) {
        ++m_count;
        return true;
    }
    if (!Open())
        return false;
    if (forever) {
        while (flock(m_fd, LOCK_EX) != 0) {
            if (errno != EINTR)
                return false;
        }
        m_count = 1;
        return true;
    }
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(waitMs);
    for (;;) {
        if (flock(m_fd, LOCK_EX | LOCK_NB) == 0) {
            m_count = 1;
            return true;
        }
        if (errno != EWOULDBLOCK && errno != EINTR)
            return false;
        if (std::chrono::steady_clock::now() >= deadline)
            return false;
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
}

int32_t KyLockFile::Count() const { return m_opener == getpid() ? m_count : 0; }

bool KyLockFile::Unlock()
{
    if (m_count <= 0 || m_opener != getpid())
        return false;
    if (--m_count == 0)
        UnlockFile();
    return true;
}
